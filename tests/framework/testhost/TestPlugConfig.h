// What the framework's test plug-ins share in their Config: an instrument's or an effect's
// channels, MIDI and type, the maker, and an editor of 400 x 300 the host may resize within
// 200..800 by 150..600.
#pragma once

#include "framework/plugin/Config.h"

namespace iplug::test {

inline Config TestPlugBaseConfig(bool instrument, int nParams)
{
  Config c;
  c.nParams = nParams;
  c.channelIOStr = instrument ? "0-2" : "2-2";
  c.mfrName = "Test Maker";
  c.plugDoesMidiIn = instrument;
  c.plugDoesMidiOut = instrument;
  c.plugType = instrument ? kPlugTypeInstrument : kPlugTypeEffect;
  c.editorWidth = 400;
  c.editorHeight = 300;
  c.minWidth = 200;
  c.maxWidth = 800;
  c.minHeight = 150;
  c.maxHeight = 600;
  c.hostResize = true;
  return c;
}

} // namespace iplug::test
