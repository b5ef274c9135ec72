// The prediction record: what LAUNCHCK says LAUNCH.EXE will do, as the last lines of its report,
// which the test kit reads back to compare with what LAUNCH.EXE then did. One definition for its
// writer and its reader. Plain text, no Windows calls, so that the host tests read it too.
//
// The lines, in this order, each "prediction.NAME=VALUE":
//   outcome    main, editor, setup or box
//   program    the program started, in the launcher's own (ANSI) bytes; "" for a box
//   directory  the folder it starts in, likewise
//   entry      the drive entry it sets, "=E:=E:\PROD\X", or ""
//   box        the error box's text, or ""
//   problems   the identifiers of the Problems LAUNCHCK found, "LC203,LC304", or "" for none
//   exit       LAUNCH.EXE's exit code, in decimal
// A value holds any byte but three, written as in a URL: "%" as %25, a line feed as %0A, a
// carriage return as %0D. So a box's two lines, or a folder named E:\new, read back as they were.
#ifndef LAUNCH_WINSUPPORT_PREDICTION_H
#define LAUNCH_WINSUPPORT_PREDICTION_H

#include <string>
#include <string_view>

namespace winsupport {

struct Prediction {
    std::string why; // the reader's: why there is no prediction, or ""; never written
    std::string outcome, program, directory, entry;
    std::string box; // line feeds as they are
    unsigned long exitCode = 0;
    std::string problems = {}; // comma-separated identifiers, "" when nothing stands in the way
};

// The record's lines, each ended by a line feed.
std::string PredictionRecord(const Prediction &prediction);
// The record at the end of a report. Without its exit line, nothing is read and why says so.
Prediction ReadPrediction(std::string_view report);

} // namespace winsupport

#endif
