// The prediction record that LAUNCHCK writes at the end of its report and the test kit reads.
#include "prediction.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What a value may hold comes back as it was: a box's line feeds, a folder whose name begins
// with n after a backslash, a percent sign, a carriage return, bytes of a code page.
TEST(PredictionRecord, ReadsBackWhatItWrote) {
    winsupport::Prediction cases[] = {
        {"", "main", "E:\\PROD\\X\\QUARLO.EXE", "E:\\PROD\\X", "=E:=E:\\PROD\\X", "", 0},
        {"", "box", "", "", "",
         "Could not change to directory E:\\new\\n100%!\n\nPlease run the installation program.",
         1, "LC203"},
        {"", "main", "C:\\P\\QUARLO.EXE", "C:\\P", "", "", 0, "LC402,LC501"},
        {"", "setup", "C:\\ODD%0A\r\\SETUP.EXE", "C:\\ODD%0A\r", "", "", 4294967295ul},
        {"", "editor", "E:\\\x95\x5C\\EDITOR.EXE", "E:\\\x95\x5C", "", "", 0},
    };
    for (const winsupport::Prediction &wrote : cases) {
        std::string record = winsupport::PredictionRecord(wrote);
        // One line a field: no value breaks the record's lines.
        EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 7) << record;
        winsupport::Prediction read = winsupport::ReadPrediction("LAUNCHCK report\n\n" + record);
        EXPECT_EQ(read.why, "") << record;
        EXPECT_EQ(read.outcome, wrote.outcome);
        EXPECT_EQ(read.program, wrote.program);
        EXPECT_EQ(read.directory, wrote.directory);
        EXPECT_EQ(read.entry, wrote.entry);
        EXPECT_EQ(read.box, wrote.box);
        EXPECT_EQ(read.exitCode, wrote.exitCode);
        EXPECT_EQ(read.problems, wrote.problems);
    }
}

// A report cut short, or with an exit code that is no number, gives no prediction: the kit then
// says why rather than comparing LAUNCH.EXE with a made-up exit code 0.
TEST(PredictionRecord, RefusesAReportWithoutAWholeRecord) {
    for (const char *report : {"", "prediction.outcome=main\nprediction.program=X\n",
                               "prediction.exit=\n", "prediction.exit=-1\n", "prediction.exit=1x\n",
                               "prediction.exit=99999999999999999999\n"}) {
        EXPECT_NE(winsupport::ReadPrediction(report).why, "") << report;
    }
}

// The record closes the report; a line of its look earlier on (a value the report quotes) does
// not stand for it.
TEST(PredictionRecord, TheLastRecordIsRead) {
    winsupport::Prediction p{"", "main", "E:\\P\\QUARLO.EXE", "E:\\P", "", "", 0};
    winsupport::Prediction read = winsupport::ReadPrediction("  Value: prediction.exit=7\nprediction.exit=7\n" +
                                               winsupport::PredictionRecord(p));
    EXPECT_EQ(read.exitCode, 0u);
    EXPECT_EQ(read.program, "E:\\P\\QUARLO.EXE");
}

} // namespace
