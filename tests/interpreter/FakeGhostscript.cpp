// A stand-in for libgs that records how it is driven. The tests load it through the same route
// as the real library. Its behaviour is chosen through environment variables read at each call:
//   FAKEGS_NO_INSTANCE   gsapi_new_instance yields no instance
//   FAKEGS_STDIO_FAILS   gsapi_set_stdio returns an error
//   FAKEGS_INIT_RESULT   the value gsapi_init_with_args returns (default 0)
//   FAKEGS_EXIT_RESULT   the value gsapi_exit returns (default 0)
//   FAKEGS_WRITE         gsapi_init_with_args writes a small first page to its output file
// Built once complete and once without gsapi_run_file (FAKEGS_WITHOUT_RUN_FILE).

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string &callLog()
{
    static std::string log;
    return log;
}

void record(const std::string &line)
{
    callLog() += line + '\n';
}

int instanceToken;

} // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT const char *fakegs_calls()
{
    return callLog().c_str();
}

struct FakeRevision
{
    const char *product;
    const char *copyright;
    long revision;
    long revisionDate;
};

FAKE_EXPORT int gsapi_revision(FakeRevision *answer, int length)
{
    if (length < static_cast<int>(sizeof(FakeRevision)))
        return sizeof(FakeRevision);
    answer->product = "Fake Ghostscript";
    answer->copyright = "none";
    answer->revision = FAKEGS_REVISION;
    answer->revisionDate = 20240101;
    return 0;
}

FAKE_EXPORT int gsapi_new_instance(void **instance, void *callerHandle)
{
    record(std::string("new_instance caller=") + (callerHandle ? "set" : "null"));
    *instance = std::getenv("FAKEGS_NO_INSTANCE") ? nullptr : &instanceToken;
    return *instance ? 0 : -100;
}

FAKE_EXPORT void gsapi_delete_instance(void *)
{
    record("delete_instance");
}

using StdinFn = int (*)(void *, char *, int);
using OutputFn = int (*)(void *, const char *, int);

FAKE_EXPORT int gsapi_set_stdio(void *, StdinFn in, OutputFn out, OutputFn err)
{
    char buffer[16] = {};
    // Show what the callbacks answer: input must be at its end, output swallowed whole.
    record("set_stdio in=" + std::to_string(in(nullptr, buffer, sizeof buffer)) +
           " out=" + std::to_string(out(nullptr, "hello", 5)) +
           " err=" + std::to_string(err(nullptr, "oops!!", 6)));
    return std::getenv("FAKEGS_STDIO_FAILS") ? -1 : 0;
}

FAKE_EXPORT int gsapi_set_arg_encoding(void *, int encoding)
{
    record("set_arg_encoding " + std::to_string(encoding));
    return 0;
}

FAKE_EXPORT int gsapi_init_with_args(void *, int argc, char **argv)
{
    std::string line = "init_with_args";
    for (int i = 0; i < argc; ++i)
        line += std::string(" [") + argv[i] + "]";
    record(line);
    if (std::getenv("FAKEGS_WRITE")) {
        const std::string option = "-sOutputFile=";
        for (int i = 0; i < argc; ++i) {
            std::string name = argv[i];
            if (name.compare(0, option.size(), option) != 0)
                continue;
            name.erase(0, option.size());
            // The page format becomes page 1, and "%%" one '%'.
            const std::string::size_type page = name.find("%04d");
            if (page != std::string::npos)
                name.replace(page, 4, "0001");
            for (std::string::size_type at = name.find("%%"); at != std::string::npos;
                 at = name.find("%%", at + 1))
                name.erase(at, 1);
            if (std::FILE *file = std::fopen(name.c_str(), "wb")) {
                std::fputs("page", file);
                std::fclose(file);
            }
        }
    }
    const char *result = std::getenv("FAKEGS_INIT_RESULT");
    return result ? std::atoi(result) : 0;
}

FAKE_EXPORT int gsapi_exit(void *)
{
    record("exit");
    const char *result = std::getenv("FAKEGS_EXIT_RESULT");
    return result ? std::atoi(result) : 0;
}

// Bound but never called.
FAKE_EXPORT int gsapi_set_poll(void *, int (*)(void *))
{
    return 0;
}
FAKE_EXPORT int gsapi_set_display_callback(void *, void *)
{
    return 0;
}
FAKE_EXPORT int gsapi_run_string_begin(void *, int, int *)
{
    return 0;
}
FAKE_EXPORT int gsapi_run_string_continue(void *, const char *, unsigned, int, int *)
{
    return 0;
}
FAKE_EXPORT int gsapi_run_string_end(void *, int, int *)
{
    return 0;
}
FAKE_EXPORT int gsapi_run_string_with_length(void *, const char *, unsigned, int, int *)
{
    return 0;
}
FAKE_EXPORT int gsapi_run_string(void *, const char *, int, int *)
{
    return 0;
}
#ifndef FAKEGS_WITHOUT_RUN_FILE
FAKE_EXPORT int gsapi_run_file(void *, const char *, int, int *)
{
    return 0;
}
#endif
