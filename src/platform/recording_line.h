#pragma once
// A serial port's line while the run is recorded: the line itself, seen
// only at the poll point after each wait, where what it brought (bytes and
// carrier changes) goes into the recording before the UART can take it. So
// the program meets each byte at a point of its run that the recording
// names, and its replay meets it there too.
#include <memory>

#include "platform/line.h"
#include "platform/line_feed.h"

namespace kestrane {

class Pc;
class Recorder;

std::unique_ptr<Line> MakeRecordingLine(std::unique_ptr<Line> line, int port, const Pc& pc,
                                        Recorder& recorder);

}  // namespace kestrane
