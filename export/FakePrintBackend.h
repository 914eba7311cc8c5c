/*
 * Stands in for a real print dialog and printer: each call is recorded in public fields and
 * answered at once from flags the test sets beforehand. No order of calls is enforced.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "export/PrintBackend.h"

// Records the print job for tests; the dialog's answer and failures are set by the test.
class FakePrintBackend : public PrintBackend {
public:
    bool dialogAccepted = true;
    PrintDialogResult result;
    bool failStart = false;
    bool failPage = false;
    bool failEnd = false;

    int dialogsShown = 0;
    std::string jobName;
    // Starts at -1, so a job that never started differs from one started with zero pages.
    int jobPageCount = -1;
    std::vector<PrintTile> printed;
    bool ended = false;

    bool RunDialog(GtkWindow*) override
    {
        ++dialogsShown;
        return dialogAccepted;
    }
    PrintDialogResult GetDialogResult() const override { return result; }
    bool StartJob(const std::string& name, int pageCount) override
    {
        jobName = name;
        jobPageCount = pageCount;
        return !failStart;
    }
    bool PrintPage(PrintTile tile) override
    {
        // The tile is kept even when failPage makes the call fail.
        printed.push_back(std::move(tile));
        return !failPage;
    }
    void EndJob(std::function<void(bool)> done) override
    {
        ended = true;
        done(!failEnd);
    }
};
