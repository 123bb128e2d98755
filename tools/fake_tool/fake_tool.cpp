// SPDX-License-Identifier: GPL-2.0-or-later
// A scriptable stand-in for the outside console tools, used by the tests.
//
// It records its argument list to "<own path>.args" (each argument followed
// by a zero byte), then runs the script in "<own path>.script", or in the file
// named by FAKE_TOOL_SCRIPT. One command per line:
//
//   out TEXT             write TEXT to standard output and flush
//   err TEXT             write TEXT to standard error and flush
//   sleep MS             pause
//   repeat N TEXT        write TEXT N times, then flush
//   lines N LEN          write N lines of LEN characters, each ended by LF
//   count N              write the numbers 1 to N, each on a line of its own
//   write PATH|TEXT      create or overwrite a file with TEXT
//   copy SRC|DST         copy a file
//   setbyte PATH|OFF|V   set the byte at offset OFF of a file to V
//   readstdin            read standard input to its end, then print "stdin closed" LF
//   grandchild MS        start a child that keeps the output open for MS ms
//   child MS|PATH        start a child that runs for MS ms (ignoring SIGTERM when
//                        this tool does) and write its process id to PATH
//   pid PATH             write this tool's process id to PATH
//   exit CODE            end with that exit code
//   exitifexists PATH|CODE  end with that exit code when the file PATH exists
//   waitfile PATH        wait until the file PATH exists
//   crash                end by abort()
//   segfault             end by SIGSEGV
//   hang                 never end
//   ignoreterm           ignore SIGTERM from now on (only a kill ends the tool)
//   onterm PATH          on SIGTERM, create PATH holding "terminated" and end
//                        with exit code 143
//   startinfo PATH       write how the tool was started to PATH: "show N", the
//                        window show state its starter asked for on Windows
//                        (-1: none, and always elsewhere)
//   cp1250 TEXT          write TEXT (UTF-8 in the script) in code page 1250, as a
//                        console tool of a Polish Windows writes, and flush
//
// The arguments are recorded as they were passed: on Windows the wide command
// line, as UTF-8. $1 to $9 give them as the program reads them: on Windows in
// the system's ANSI code page (the tool has no manifest of its own), as the
// outside tools get and print them.
// On Windows a console program gets no SIGTERM (a polite stop reaches only
// programs with windows), so ignoreterm and onterm do nothing there, and crash
// ends the process with an exception status, as a crash would.
//
// Any other command ends the tool with exit code 99 and a message on standard
// error naming it, so a mistyped script cannot pass for one that ran.
//
// TEXT takes the escapes \n \r \t \0 \\ and \xHH. $1 to $9 are replaced by that
// argument and $opt(P) by the rest of the first argument that starts with P:
// in the text of out, err and cp1250 after the escapes are read (a Windows
// path such as C:\users\root stays as it is), elsewhere before.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#else
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_args;

#ifdef _WIN32

// The grandchild: this program started again with this argument and a time.
constexpr const char* kGrandchildArgument = "--fake-tool-grandchild";

#else

std::string g_termMarker;  // for onterm; set before the handler is installed

void onTerm(int) {
    // Only async-signal-safe calls here.
    const int fd = ::open(g_termMarker.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        static const char kText[] = "terminated";
        [[maybe_unused]] const ssize_t n = ::write(fd, kText, sizeof kText - 1);
        ::close(fd);
    }
    _exit(143);
}

#endif

std::string substitute(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] >= '1' && s[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(s[i + 1] - '0');
            if (n < g_args.size()) {
                out += g_args[n];
            }
            ++i;
        } else if (s.compare(i, 5, "$opt(") == 0) {
            const std::size_t close = s.find(')', i + 5);
            if (close == std::string::npos) {
                out += s.substr(i);
                break;
            }
            const std::string prefix = s.substr(i + 5, close - i - 5);
            for (std::size_t a = 1; a < g_args.size(); ++a) {
                if (g_args[a].compare(0, prefix.size(), prefix) == 0) {
                    out += g_args[a].substr(prefix.size());
                    break;
                }
            }
            i = close;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '0':
                out += '\0';
                break;
            case '\\':
                out += '\\';
                break;
            case 'x':
                if (i + 2 < s.size()) {
                    out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                }
                break;
            default:
                out += '\\';
                out += c;
                break;
        }
    }
    return out;
}

std::vector<std::string> splitBar(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = s.find('|', start);
        parts.push_back(
            s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) {
            return parts;
        }
        start = bar + 1;
    }
}

void writeAll(FILE* f, const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

#ifdef _WIN32

std::string utf8FromWide(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

// The arguments as they were passed, program first.
std::vector<std::wstring> wideArguments() {
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments(list, list + count);
    LocalFree(list);
    return arguments;
}

std::string cp1250FromUtf8(const std::string& text) {
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    const int bytes =
        WideCharToMultiByte(1250, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(1250, 0, wide.data(), length, out.data(), bytes, nullptr, nullptr);
    return out;
}

#else

std::string cp1250FromUtf8(const std::string& text) {
    const iconv_t converter = iconv_open("CP1250", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return text;
    }
    std::string out(text.size(), '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t toLeft = out.size();  // never longer than the UTF-8 text
    iconv(converter, &in, &inLeft, &to, &toLeft);
    iconv_close(converter);
    out.resize(out.size() - toLeft);
    return out;
}

#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 3 && std::string(argv[1]) == kGrandchildArgument) {
        Sleep(static_cast<DWORD>(std::stol(argv[2])));
        return 0;
    }
#endif
#ifdef _WIN32
    // The bytes as the script gives them: no CR added before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    g_args.assign(argv, argv + argc);
    const std::string self = argv[0];
    // The tool's own files, named after it as it was started.
#ifdef _WIN32
    const std::vector<std::wstring> wide = wideArguments();
    const std::wstring own = wide.empty() ? std::wstring() : wide.front();
    const std::filesystem::path argsFile(own + L".args");
    const std::filesystem::path scriptFile(own + L".script");
#else
    const std::filesystem::path argsFile(self + ".args");
    const std::filesystem::path scriptFile(self + ".script");
#endif
    {
        std::string record;
#ifdef _WIN32
        for (std::size_t i = 1; i < wide.size(); ++i) {
            record += utf8FromWide(wide[i]);
            record += '\0';
        }
#else
        for (int i = 1; i < argc; ++i) {
            record += argv[i];
            record += '\0';
        }
#endif
        writeFile(argsFile, record);
    }
    const char* scriptEnv = std::getenv("FAKE_TOOL_SCRIPT");
    std::ifstream script(scriptEnv != nullptr ? std::filesystem::path(scriptEnv) : scriptFile);
    std::string line;
    while (std::getline(script, line)) {
        const std::size_t blank = line.find(' ');
        const std::string cmd = line.substr(0, blank);
        const std::string raw = blank == std::string::npos ? "" : line.substr(blank + 1);
        const std::string rest = substitute(raw);
        // The text of out, err and cp1250, its arguments as they are.
        const auto text = [&raw] { return substitute(unescape(raw)); };
        if (cmd == "out") {
            writeAll(stdout, text());
        } else if (cmd == "cp1250") {
            writeAll(stdout, cp1250FromUtf8(text()));
        } else if (cmd == "err") {
            writeAll(stderr, text());
        } else if (cmd == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(rest)));
        } else if (cmd == "repeat") {
            const std::size_t sp = rest.find(' ');
            const long n = std::stol(rest.substr(0, sp));
            const std::string text = unescape(sp == std::string::npos ? "" : rest.substr(sp + 1));
            for (long i = 0; i < n; ++i) {
                std::fwrite(text.data(), 1, text.size(), stdout);
            }
            std::fflush(stdout);
        } else if (cmd == "lines") {
            std::istringstream in(rest);
            long n = 0;
            long len = 0;
            in >> n >> len;
            std::string one(static_cast<std::size_t>(len), 'x');
            one += '\n';
            std::string block;
            for (long i = 0; i < n; ++i) {
                block += one;
                if (block.size() > (1 << 16)) {
                    std::fwrite(block.data(), 1, block.size(), stdout);
                    block.clear();
                }
            }
            writeAll(stdout, block);
        } else if (cmd == "count") {
            const long n = std::stol(rest);
            std::string block;
            for (long i = 1; i <= n; ++i) {
                block += std::to_string(i);
                block += '\n';
                if (block.size() > (1 << 16)) {
                    std::fwrite(block.data(), 1, block.size(), stdout);
                    block.clear();
                }
            }
            writeAll(stdout, block);
        } else if (cmd == "write") {
            const auto parts = splitBar(rest);
            writeFile(parts[0], parts.size() > 1 ? unescape(parts[1]) : "");
        } else if (cmd == "copy") {
            const auto parts = splitBar(rest);
            writeFile(parts.at(1), readFile(parts.at(0)));
        } else if (cmd == "setbyte") {
            const auto parts = splitBar(rest);
            std::string data = readFile(parts.at(0));
            const std::size_t off = std::stoul(parts.at(1));
            if (off < data.size()) {
                data[off] = static_cast<char>(std::stoi(parts.at(2)));
                writeFile(parts[0], data);
            }
        } else if (cmd == "readstdin") {
            std::string ignored(std::istreambuf_iterator<char>(std::cin), {});
            writeAll(stdout, "stdin closed\n");
        } else if (cmd == "grandchild") {
            const long ms = std::stol(rest);
#ifdef _WIN32
            // The child inherits the standard handles, so it keeps the output open.
            // The arguments are joined with blanks: the program's own is quoted.
            const std::string time = std::to_string(ms);
            const std::string quotedSelf = "\"" + self + "\"";
            _spawnl(_P_NOWAIT, self.c_str(), quotedSelf.c_str(), kGrandchildArgument, time.c_str(),
                    nullptr);
#else
            if (fork() == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                _exit(0);
            }
#endif
        } else if (cmd == "child") {
            const auto parts = splitBar(rest);
            const long ms = std::stol(parts.at(0));
#ifdef _WIN32
            const std::string time = std::to_string(ms);
            const std::string quotedSelf = "\"" + self + "\"";
            const intptr_t handle = _spawnl(_P_NOWAIT, self.c_str(), quotedSelf.c_str(),
                                            kGrandchildArgument, time.c_str(), nullptr);
            const long id = handle == -1
                                ? -1
                                : static_cast<long>(GetProcessId(reinterpret_cast<HANDLE>(handle)));
#else
            const pid_t id = fork();
            if (id == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                _exit(0);
            }
#endif
            writeFile(parts.at(1), std::to_string(id));
        } else if (cmd == "pid") {
#ifdef _WIN32
            writeFile(rest, std::to_string(GetCurrentProcessId()));
#else
            writeFile(rest, std::to_string(getpid()));
#endif
        } else if (cmd == "exitifexists") {
            const auto parts = splitBar(rest);
            if (std::ifstream(parts.at(0)).good()) {
                std::fflush(nullptr);
                return std::stoi(parts.at(1));
            }
        } else if (cmd == "exit") {
            std::fflush(nullptr);
            return std::stoi(rest);
        } else if (cmd == "waitfile") {
            while (!std::ifstream(rest).good()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        } else if (cmd == "crash" || cmd == "segfault") {
            std::fflush(nullptr);
#ifdef _WIN32
            // The status an access violation ends a process with.
            TerminateProcess(GetCurrentProcess(), 0xC0000005);
#else
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);  // no core file in the test's folder
            if (cmd == "segfault") {
                ::signal(SIGSEGV, SIG_DFL);
                ::raise(SIGSEGV);
            }
            std::abort();
#endif
        } else if (cmd == "ignoreterm") {
#ifndef _WIN32
            ::signal(SIGTERM, SIG_IGN);
#endif
        } else if (cmd == "onterm") {
#ifndef _WIN32
            g_termMarker = rest;
            ::signal(SIGTERM, onTerm);
#endif
        } else if (cmd == "startinfo") {
#ifdef _WIN32
            STARTUPINFOA info{};
            info.cb = sizeof info;
            GetStartupInfoA(&info);
            const int show = (info.dwFlags & STARTF_USESHOWWINDOW) ? info.wShowWindow : -1;
            writeFile(rest, "show " + std::to_string(show));
#else
            writeFile(rest, "show -1");
#endif
        } else if (cmd == "hang") {
            for (;;) {
#ifdef _WIN32
                Sleep(INFINITE);
#else
                pause();
#endif
            }
        } else if (!cmd.empty()) {
            std::fprintf(stderr, "fake_tool: unknown script command \"%s\" in line: %s\n",
                         cmd.c_str(), line.c_str());
            return 99;
        }
    }
    return 0;
}
