// A tiny console program for the runner's tests: it prints byte patterns, echoes its input, exits with a
// chosen code, starts a child of its own, or closes its output and lingers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
// "\r", "\n" and "\\" in the argument become the bytes they name.
std::string unescape(const char *text)
{
    std::string out;
    for (const char *p = text; *p; ++p) {
        if (*p == '\\' && p[1]) {
            ++p;
            out += *p == 'r' ? '\r' : *p == 'n' ? '\n' : *p;
        } else {
            out += *p;
        }
    }
    return out;
}

void writeAll(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}
} // namespace

// Usage: helper_console_child COMMAND [ARG]...
//   print TEXT [CODE]   writes TEXT (escapes \r \n) to stdout and exits with CODE (default 0)
//   stderr TEXT         writes TEXT to stderr
//   pwd                 prints the working directory followed by \r\n
//   args ARG...         prints each argument followed by \r\n
//   echo                reads its input until end or "q" and prints what came, between < and >
//   spawn SECONDS       starts a sleeping copy of itself that inherits the output, prints its pid, exits 3
//   sleep SECONDS       sleeps
//   linger SECONDS      closes its output, then sleeps
//   quiet N             prints nothing; reads its input and ends (code 0) at the Nth "q"; 0: never reads
//   pid SECONDS         prints its own pid followed by \r\n, then sleeps
int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const std::string cmd = argv[1];
    if (cmd == "print") {
        writeAll(1, unescape(argc > 2 ? argv[2] : ""));
        return argc > 3 ? std::atoi(argv[3]) : 0;
    }
    if (cmd == "stderr") {
        writeAll(2, unescape(argc > 2 ? argv[2] : ""));
        return 0;
    }
    if (cmd == "pwd") {
        char buf[4096];
        if (!getcwd(buf, sizeof buf))
            return 1;
        writeAll(1, std::string(buf) + "\r\n");
        return 0;
    }
    if (cmd == "args") {
        for (int i = 2; i < argc; ++i)
            writeAll(1, std::string(argv[i]) + "\r\n");
        return 0;
    }
    if (cmd == "echo") {
        std::string got;
        char c = 0;
        while (read(0, &c, 1) == 1) {
            got += c;
            if (c == 'q')
                break;
        }
        writeAll(1, "<" + got + ">\r\n");
        return 0;
    }
    if (cmd == "spawn") {
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], "sleep", argc > 2 ? argv[2] : "30", static_cast<char *>(nullptr));
            _exit(127);
        }
        writeAll(1, std::to_string(child) + "\r\n");
        return 3; // the sleeping copy keeps the output open
    }
    if (cmd == "sleep") {
        sleep(unsigned(argc > 2 ? std::atoi(argv[2]) : 30));
        return 0;
    }
    if (cmd == "linger") {
        writeAll(1, "bye\r\n");
        close(1);
        close(2);
        sleep(unsigned(argc > 2 ? std::atoi(argv[2]) : 30));
        return 0;
    }
    if (cmd == "quiet") {
        const int wanted = argc > 2 ? std::atoi(argv[2]) : 0;
        if (wanted <= 0) {
            sleep(600);
            return 0;
        }
        int seen = 0;
        char c = 0;
        while (read(0, &c, 1) == 1) {
            if (c == 'q' && ++seen == wanted)
                return 0;
        }
        sleep(600); // the input closed early: only the kill ends it
        return 0;
    }
    if (cmd == "pid") {
        writeAll(1, std::to_string(getpid()) + "\r\n");
        sleep(unsigned(argc > 2 ? std::atoi(argv[2]) : 60));
        return 0;
    }
    return 2;
}
