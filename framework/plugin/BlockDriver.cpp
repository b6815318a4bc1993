// Delivery order of one audio block.
#include "framework/plugin/BlockDriver.h"

namespace iplug {

void BlockDriver::SortByOffset(std::span<BlockEvent> events)
{
  // The comparison is strict, so an event moves only past later offsets. Example: offsets 5, 2a,
  // 2b become 2a, 2b, 5, and equal offsets keep their arrival order.
  for (std::size_t i = 1; i < events.size(); ++i) {
    const BlockEvent e = events[i];
    std::size_t j = i;
    while (j > 0 && events[j - 1].Offset() > e.Offset()) {
      events[j] = events[j - 1];
      --j;
    }
    events[j] = e;
  }
}

void BlockDriver::Run(IPlugAPIBase& plug, IPlugProcessor& processor, std::span<BlockEvent> hostEvents, sample** inputs,
                      sample** outputs, int nFrames)
{
  IMidiMsg fromEditor;
  while (plug.PopMidiMsgFromEditor(fromEditor)) {
    // Editor messages have no position in the host's block, so each is placed at frame 0. They
    // reach the processor before any host event.
    fromEditor.mOffset = 0;
    processor.ProcessMidiMsg(fromEditor);
  }

  DeliverHostEvents(processor, hostEvents);
  // All of the block's events are handed over before ProcessBlock, so the processor has every
  // message for these frames before it renders them.
  processor.ProcessBlock(inputs, outputs, nFrames);
}

void BlockDriver::DeliverHostEvents(IPlugProcessor& processor, std::span<BlockEvent> hostEvents)
{
  SortByOffset(hostEvents);
  for (const BlockEvent& e : hostEvents) {
    if (e.mIsSysEx)
      processor.ProcessSysEx(e.mSysEx);
    else
      processor.ProcessMidiMsg(e.mMidi);
  }
}

} // namespace iplug
