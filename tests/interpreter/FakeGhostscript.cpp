// A stand-in for libgs that records how it is driven. The tests load it through the same route
// as the real library. Its behaviour is chosen through environment variables read at each call:
//   FAKEGS_LOG           the file every call is recorded in, a line each; the runs happen in child
//                        processes, so their calls are seen only there
//   FAKEGS_NO_INSTANCE   gsapi_new_instance yields no instance
//   FAKEGS_STDIO_FAILS   gsapi_set_stdio returns an error
//   FAKEGS_INIT_RESULT   the value gsapi_init_with_args returns (default 0)
//   FAKEGS_EXIT_RESULT   the value gsapi_exit returns (default 0)
//   FAKEGS_WRITE         gsapi_init_with_args writes its pages, "page" each: -dFirstPage to
//                        -dLastPage, else FAKEGS_PAGES of them (default 1), numbered from 1; a run
//                        that asks for page marks (an EndPage procedure) gets one per page
//   FAKEGS_PROBE         "default", "legacy" or "neither": which interpreter draws the probe
//                        right; a ppmraw run writes the probe's picture accordingly
//   FAKEGS_HANG          gsapi_init_with_args writes its process id into this file and then
//                        waits to be killed
//   FAKEGS_DESCRIPTORS   gsapi_init_with_args records the descriptors open in its process
//   FAKEGS_CRASH         gsapi_init_with_args aborts
// Built once complete and once without gsapi_run_file (FAKEGS_WITHOUT_RUN_FILE).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void record(const std::string &line)
{
    const char *path = std::getenv("FAKEGS_LOG");
    if (!path)
        return;
    const std::string text = line + '\n';
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = write(fd, text.data(), text.size());
        close(fd);
    }
}

int instanceToken;

using OutputFn = int (*)(void *, const char *, int);
OutputFn standardOutput = nullptr;

bool hasArgument(int argc, char **argv, const std::string &part)
{
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]).find(part) != std::string::npos)
            return true;
    }
    return false;
}

int numberArgument(int argc, char **argv, const std::string &option, int otherwise)
{
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]).compare(0, option.size(), option) == 0)
            return std::atoi(argv[i] + option.size());
    }
    return otherwise;
}

// The file name of page `page` of the output option's value: "%04d" numbers it, "%%" is one '%'.
std::string pageName(std::string name, int page)
{
    const std::string::size_type format = name.find("%04d");
    if (format != std::string::npos) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", page);
        name.replace(format, 4, number);
    }
    for (std::string::size_type at = name.find("%%"); at != std::string::npos;
         at = name.find("%%", at + 1))
        name.erase(at, 1);
    return name;
}

void writeText(const std::string &path, const std::string &text)
{
    if (std::FILE *file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// The probe's picture, 200 x 100, in its right colour or in the faulty grey.
std::string probePicture(bool right)
{
    std::string image = "P6\n200 100\n255\n";
    const unsigned char colour[3] = {204, static_cast<unsigned char>(right ? 235 : 204),
                                     static_cast<unsigned char>(right ? 245 : 204)};
    for (int pixel = 0; pixel < 200 * 100; ++pixel)
        image.append(reinterpret_cast<const char *>(colour), 3);
    return image;
}

void writeOutput(int argc, char **argv)
{
    const std::string option = "-sOutputFile=";
    std::string output;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]).compare(0, option.size(), option) == 0)
            output = argv[i] + option.size();
    }
    if (output.empty())
        return;
    if (const char *probe = std::getenv("FAKEGS_PROBE");
        probe && hasArgument(argc, argv, "ppmraw")) {
        const bool legacy = hasArgument(argc, argv, "-dNEWPDF=false");
        const std::string drawnRight = probe;
        writeText(output, probePicture(drawnRight == (legacy ? "legacy" : "default")));
        return;
    }
    if (!std::getenv("FAKEGS_WRITE"))
        return;
    const char *pagesText = std::getenv("FAKEGS_PAGES");
    const int first = numberArgument(argc, argv, "-dFirstPage=", 1);
    const int last =
        numberArgument(argc, argv, "-dLastPage=", pagesText ? std::atoi(pagesText) : 1);
    const bool marks = hasArgument(argc, argv, "/EndPage");
    for (int page = 1; page <= last - first + 1; ++page) {
        writeText(pageName(output, page), "page");
        if (marks && standardOutput)
            standardOutput(nullptr, "\001", 1);
    }
}

// "descriptors 0 1 2 ...": the descriptors open in this process, in order.
std::string openDescriptors()
{
    DIR *folder = opendir("/proc/self/fd");
    if (!folder)
        return "descriptors unknown";
    std::vector<int> open;
    while (const dirent *entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(folder))
            open.push_back(std::atoi(entry->d_name));
    }
    closedir(folder);
    std::sort(open.begin(), open.end());
    std::string line = "descriptors";
    for (const int fd : open)
        line += ' ' + std::to_string(fd);
    return line;
}

} // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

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

FAKE_EXPORT int gsapi_set_stdio(void *, StdinFn in, OutputFn out, OutputFn err)
{
    char buffer[16] = {};
    // Show what the callbacks answer: input must be at its end, output swallowed whole.
    record("set_stdio in=" + std::to_string(in(nullptr, buffer, sizeof buffer)) +
           " out=" + std::to_string(out(nullptr, "hello", 5)) +
           " err=" + std::to_string(err(nullptr, "oops!!", 6)));
    standardOutput = out;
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
    if (std::getenv("FAKEGS_DESCRIPTORS"))
        record(openDescriptors());
    if (std::getenv("FAKEGS_CRASH"))
        std::abort();
    if (const char *hang = std::getenv("FAKEGS_HANG")) {
        writeText(hang, std::to_string(getpid()));
        for (;;)
            pause();
    }
    writeOutput(argc, argv);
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
