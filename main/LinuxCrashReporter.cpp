/*
 * Prepares everything a crash report needs while the program is healthy, then writes the report
 * from inside the signal handler with stack buffers and plain system calls. Install fills the
 * static reporterState and registers HandleFatalSignal, which reads that state, builds the file
 * name and text through Buffer and sends them out with WriteAll. The state belongs to the process,
 * not to an object, so it outlives any reporter and is shared by all of them. The callback is
 * stored apart from the rest, so it can be set before or after Install.
 */
#include "main/LinuxCrashReporter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FatalSignal {
    int number;
    const char* name;
};
// The position in this table is also the index into State::previous, so both follow the same
// order.
constexpr FatalSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"},
};
constexpr size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr int kMaxFrames = 64;
// Room for the sanitizer's own handler too, which runs on this stack once restored.
constexpr size_t kStackSize = 256 * 1024;

// Everything the handler reads, made at install: the handler may allocate nothing.
struct State {
    char folder[4096] = {};
    bool haveFolder = false;
    char header[2048] = {};
    size_t headerLength = 0;
    struct sigaction previous[kSignalCount] = {};
    CrashReporter::Callback callback = nullptr;
    void* userData = nullptr;
};
State reporterState;
// Set at the first report and never cleared: a later signal, even of another kind, skips the
// report.
volatile sig_atomic_t crashing = 0;

// Appends text to a fixed buffer, cutting what does not fit.
struct Buffer {
    char* data;
    size_t capacity;
    size_t length = 0;
    // One byte is kept back for the terminator, so a full buffer still ends in a null and length
    // never counts it.
    void Add(const char* text)
    {
        while (*text && length + 1 < capacity)
            data[length++] = *text++;
        data[length] = '\0';
    }
    // Digits are collected lowest first and then added in reverse; width pads with zeros, so 7
    // with width 2 gives "07". A minus sign is not counted in the width.
    void AddNumber(long long value, int width = 0)
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        // Negating as unsigned keeps the smallest long long from overflowing.
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < 23);
        while (count < width && count < 23)
            digits[count++] = '0';
        if (negative)
            Add("-");
        char text[2] = {};
        while (count > 0) {
            text[0] = digits[--count];
            Add(text);
        }
    }
};

// A write may take only part of the text, so it goes on from where the last one stopped. An error
// other than an interruption drops the rest, as a crash has nowhere to report it.
void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm): gmtime is not safe in a
// signal handler.
void CivilFromDays(long long days, long long& year, int& month, int& day)
{
    // Counts from 0000-03-01 instead, so a leap day falls at the end of its year. Day 0 becomes
    // 719468: era 4, year of era 369, day of year 306, month index 10, which gives 1970-01-01.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February end the March-based year, so they belong to the next calendar year.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void HandleFatalSignal(int number, siginfo_t*, void*)
{
    size_t index = 0;
    while (index < kSignalCount && kSignals[index].number != number)
        ++index;
    // A second fault while reporting goes straight to the previous action.
    if (!crashing && index < kSignalCount) {
        crashing = 1;
        int fd = STDERR_FILENO;
        if (reporterState.haveFolder) {
            const long long now = static_cast<long long>(time(nullptr));
            long long year = 0;
            int month = 0;
            int day = 0;
            // Division truncates toward zero, so a clock before 1970 needs one day less: -1 gives
            // day -1 and second 86399.
            CivilFromDays(now / 86400 - (now % 86400 < 0 ? 1 : 0), year, month, day);
            const long long seconds = ((now % 86400) + 86400) % 86400;
            char path[4096 + 64];
            Buffer name{path, sizeof(path)};
            name.Add(reporterState.folder);
            name.Add("/crash-");
            name.AddNumber(year, 4);
            name.Add("-");
            name.AddNumber(month, 2);
            name.Add("-");
            name.AddNumber(day, 2);
            name.Add("T");
            name.AddNumber(seconds / 3600, 2);
            name.AddNumber(seconds / 60 % 60, 2);
            name.AddNumber(seconds % 60, 2);
            name.Add("Z-");
            name.AddNumber(getpid());
            name.Add(".txt");
            // If the open fails, fd stays on standard error and the report goes there.
            const int opened = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (opened >= 0)
                fd = opened;
        }
        WriteAll(fd, reporterState.header, reporterState.headerLength);
        char line[128];
        Buffer text{line, sizeof(line)};
        text.Add("Signal: ");
        text.Add(kSignals[index].name);
        text.Add(" (");
        text.AddNumber(number);
        text.Add(")\nBacktrace:\n");
        WriteAll(fd, line, text.length);
        void* frames[kMaxFrames];
        const int count = backtrace(frames, kMaxFrames);
        // Writes the symbols straight to the descriptor, where backtrace_symbols would allocate
        // its result.
        backtrace_symbols_fd(frames, count, fd);
        if (fd != STDERR_FILENO) {
            fsync(fd);
            close(fd);
        }
        if (reporterState.callback)
            reporterState.callback(number, reporterState.userData);
    }
    // The old action must be back before the raise, or the signal would come here again. The
    // signal is blocked while its handler runs, so the raised one waits for the return.
    if (index < kSignalCount)
        sigaction(number, &reporterState.previous[index], nullptr);
    else
        signal(number, SIG_DFL);
    // Delivered once this handler returns, to the action that was there before.
    raise(number);
}

}  // namespace

std::unique_ptr<CrashReporter> CrashReporter::Create()
{
    return std::make_unique<LinuxCrashReporter>();
}

// The handler ignores the returned value.
int CrashReportCallback(int, void*)
{
    return 1;
}

void LinuxCrashReporter::SetCrashCallback(Callback callback, void* userData)
{
    reporterState.callback = callback;
    reporterState.userData = userData;
}

bool LinuxCrashReporter::Install(const InstallInfo& info, std::string& error)
{
    // The folder now: a crash can make no folder. Without it reports go to standard error.
    const std::string folder = info.dataFolder + "/" + kFolderName;
    // The size check leaves room for the terminator; a longer path counts as having no folder.
    reporterState.haveFolder =
        folder.size() < sizeof(reporterState.folder) && g_mkdir_with_parents(folder.c_str(), 0700) == 0;
    if (reporterState.haveFolder)
        std::memcpy(reporterState.folder, folder.c_str(), folder.size() + 1);

    const std::string header = "Application: " + info.applicationName + "\nVersion: " + info.applicationVersion +
                               "\nSubject: " + info.subject + "\nPlatform: " + info.platformVersion + "\n";
    // A longer header is cut at 2047 bytes; the stored length, not a terminator, marks its end.
    reporterState.headerLength = std::min(header.size(), sizeof(reporterState.header) - 1);
    std::memcpy(reporterState.header, header.data(), reporterState.headerLength);

    // The first call loads the unwinder, which would allocate inside a crash.
    void* frames[2];
    backtrace(frames, 2);

    static void* stackMemory = nullptr;
    // A stack overflow leaves no room on the normal stack, so the handler needs this one. It is
    // never freed, since a signal may come until the process ends.
    if (!stackMemory) {
        stackMemory = std::malloc(kStackSize);
        stack_t stack = {};
        stack.ss_sp = stackMemory;
        stack.ss_size = kStackSize;
        if (!stackMemory || sigaltstack(&stack, nullptr) != 0) {
            error = std::string("Cannot set the crash handlers' stack: ") + std::strerror(errno);
            return false;
        }
    }
    for (size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction action = {};
        action.sa_sigaction = HandleFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (sigaction(kSignals[i].number, &action, &reporterState.previous[i]) != 0) {
            error = std::string("Cannot install the handler for ") + kSignals[i].name + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}
