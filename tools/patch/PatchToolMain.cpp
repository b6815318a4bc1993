// cv9-patch: the patch library's file work from the command line.
//   cv9-patch write OUT.cvp [--load FILE|builtin:init] [--set INDEX=NORMALIZED]...
//   cv9-patch apply [--set INDEX=NORMALIZED]... FILE|builtin:init
//   cv9-patch tag FILE [TAG]...
//   cv9-patch list ROOT
//   cv9-patch install [--force] [--from DIR] ROOT
//   cv9-patch map OUT.cvm [--cc TARGET=CC]...
#include "tools/patch/PatchCommands.h"

#include <string>

int main(int argc, char** argv)
{
  using namespace cv9::patchtool;
  Arguments args;
  std::string error;
  if (!ParseArguments(argc, argv, args, error))
    return Fail(error);
  if (args.positional.empty())
    return Fail("usage: cv9-patch write|apply|tag|list|install|map ...");
  const std::string& command = args.positional[0];
  if (command == "write")
    return RunWrite(args);
  if (command == "apply")
    return RunApply(args);
  if (command == "tag")
    return RunTag(args);
  if (command == "list")
    return RunList(args);
  if (command == "install")
    return RunInstall(args);
  if (command == "map")
    return RunMap(args);
  return Fail("unknown command: " + command);
}
