// The sandbox runner shared by the whole-program tests and the session fuzzer:
// a run's own folder holds the stubs, their log, standard input and the
// captured outputs; the program runs in the caller's directory.
#include "sandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "file_bytes.h"

namespace fs = std::filesystem;

namespace sandbox {

namespace {

// A name listed here reaches its stub because the run's bin folder leads PATH; a request lists a
// name in unstubbed to get the real command.
constexpr const char* kStubbedCommands[] = {"open", "clear"};

// Each call of the stub appends one line to the log: "open" with the arguments a and b logs "open
// a b". The space comes from ${1+ }, which yields it only when there is a first argument, so a
// bare call logs just "open".
void writeStub(const fs::path& bin, const std::string& name, const fs::path& log) {
    const fs::path stub = bin / name;
    filebytes::writeFile(
        stub, "#!/bin/sh\nprintf '%s\\n' \"" + name + "${1+ }$*\" >> '" + log.string() + "'\n");
    fs::permissions(stub, fs::perms::owner_all);
}

// An entry without "=" is its own name, since substr then takes the whole string.
std::string nameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> childEnvironment(const Request& request, const fs::path& bin,
                                          const fs::path& shellLog) {
    std::vector<std::string> additions = {"PATH=" + bin.string() + ":/usr/bin:/bin"};
    if (!request.shellRecorder.empty()) {
        additions.insert(additions.end(), {"LD_PRELOAD=" + request.shellRecorder,
                                           "ZENTROCALC_SHELL_LOG=" + shellLog.string()});
    }
    // The request's entries come last and so win over the ones above; a PATH among them would hide
    // the stubs.
    additions.insert(additions.end(), request.environment.begin(), request.environment.end());
    return cleanedEnvironment(request.directory, additions);
}

// The pointers lead into the strings' own buffers, so the strings must outlive the result and stay
// unchanged until execve. The closing null ends the list as execve requires.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& entry : strings) {
        pointers.push_back(entry.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, after fork: only calls that are safe in a copy of a threaded
// process. Whatever the caller ignores, blocks or limits, the program starts
// with every signal at its default and the limits the request asks for.
[[noreturn]] void becomeProgram(const Request& request, char* const* argv, char* const* envp,
                                int in, int out, int err, const char* directory) {
    // The program leads a process group of its own, so that endGroup also reaches the processes it
    // starts.
    setpgid(0, 0);
    // start leaves a descriptor that it could not open at -1 and relies on this check. The exit
    // codes tell the stages apart: 126 for descriptors, directory or input mode, 125 for a refused
    // limit, 127 for a failed execve.
    if (in < 0 || out < 0 || err < 0 || chdir(directory) != 0) {
        _exit(126);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (request.nonBlockingInput && fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK) != 0) {
        _exit(126);
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    // Ignored signals and the blocked mask survive execve, hence both resets. SIGKILL and SIGSTOP
    // refuse a new action, so the result goes unchecked.
    for (int signal = 1; signal < NSIG; ++signal) {
        sigaction(signal, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const Request::Limit& limit : request.limits) {
        const rlimit both{limit.value, limit.value};
        if (setrlimit(limit.resource, &both) != 0) {
            _exit(125);
        }
    }
    // There is no PATH search here: argv[0] must be a path, and a relative one counts from the
    // request's directory because of the chdir above.
    execve(argv[0], argv, envp);
    _exit(127);
}

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

// Every addition first removes the entries of the same name, so a later one replaces an earlier
// one or a default: "PATH=/x" leaves a single PATH entry, "/x".
std::vector<std::string> cleanedEnvironment(const fs::path& home,
                                            const std::vector<std::string>& additions) {
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home.string(),
                                            "LC_ALL=C"};
    // The caller's sanitizer settings, so that a sanitizer build reports alike.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    for (const std::string& addition : additions) {
        const std::string name = nameOf(addition);
        environment.erase(
            std::remove_if(environment.begin(), environment.end(),
                           [&](const std::string& entry) { return nameOf(entry) == name; }),
            environment.end());
        environment.push_back(addition);
    }
    return environment;
}

fs::path makeTemporaryDirectory(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    return pattern;
}

// The child is running when this returns. The caller must pass the result to finish, which reaps
// the process and deletes its folder.
Running start(const Request& request) {
    Running running;
    running.root = makeTemporaryDirectory("zentrocalc-sandbox-");
    const fs::path& root = running.root;
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    for (const char* name : kStubbedCommands) {
        if (std::find(request.unstubbed.begin(), request.unstubbed.end(), name) ==
            request.unstubbed.end()) {
            writeStub(bin, name, root / "commands.log");
        }
    }
    filebytes::writeFile(root / "input", request.input);

    // Everything the child needs is made before fork.
    std::vector<std::string> environment = childEnvironment(request, bin, root / "shell.log");
    std::vector<char*> envp = pointersTo(environment);
    std::vector<std::string> argumentStrings = request.prefix;
    argumentStrings.push_back(request.program);
    argumentStrings.insert(argumentStrings.end(), request.arguments.begin(),
                           request.arguments.end());
    std::vector<char*> argv = pointersTo(argumentStrings);
    const std::string directory = request.directory.string();
    // Opened close-on-exec, so that no other child started meanwhile holds
    // them; dup2 in the child clears the flag on its copies.
    int in = -1;
    int out = -1;
    int inPipe[2] = {-1, -1};
    int outPipe[2] = {-1, -1};
    if (request.pipes) {
        // If either pipe fails, in and out both stay -1 and the child exits with 126.
        if (pipe2(inPipe, O_CLOEXEC) == 0 && pipe2(outPipe, O_CLOEXEC) == 0) {
            in = inPipe[0];
            out = outPipe[1];
        }
    } else {
        in = open((root / "input").c_str(), O_RDONLY | O_CLOEXEC);
        out = open((root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    int err = open((root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

    running.pid = fork();
    if (running.pid == 0) {
        becomeProgram(request, argv.data(), envp.data(), in, out, err, directory.c_str());
    }
    // The parent keeps only its own pipe ends.
    for (int* fd : {&in, &out, &err}) {
        // A write end of the output pipe left open here would keep its reader from ever seeing the
        // end of the output.
        closeIfOpen(*fd);
    }
    running.toProgram = inPipe[1];
    running.fromProgram = outPipe[0];
    if (running.pid < 0) {
        closeIfOpen(running.toProgram);
        closeIfOpen(running.fromProgram);
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing in place of the exception
        // below.
        fs::remove_all(root, ignored);
        throw std::runtime_error("cannot start a process");
    }
    // Set on both sides, so the group exists whichever runs first.
    setpgid(running.pid, running.pid);
    // The clock starts here but is read only in finish, so time that the caller spends in between
    // counts: a limit of 2 seconds is 2000 ms from this point.
    running.deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(static_cast<long long>(request.timeLimitSeconds * 1000));
    return running;
}

// For runs with pipes. A write may take only part of the bytes, so the loop goes on from where it
// stopped; it blocks while the pipe is full and gives up silently on an error. Writing after the
// program has closed its input raises SIGPIPE in the caller unless that is ignored.
void sendInput(const Running& running, const std::string& bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t done = write(running.toProgram, data, left);
        if (done <= 0) {
            return;
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
}

// Only a run without pipes writes this file; with pipes the output comes through fromProgram.
std::string outputSoFar(const Running& running) {
    return filebytes::readFile(running.root / "stdout");
}

void endGroup(const Running& running) {
    // A negative pid addresses the whole group.
    kill(-running.pid, SIGKILL);
}

Result finish(Running& running) {
    // Closing the pipe ends first gives a program that still reads its input an end of file, so
    // that it can finish by itself.
    closeIfOpen(running.toProgram);
    closeIfOpen(running.fromProgram);
    Result result;
    for (;;) {
        int status = 0;
        // Asked before the deadline is checked, so a program that has already ended keeps its own
        // status even when finish is called late.
        if (waitpid(running.pid, &status, WNOHANG) == running.pid) {
            result.status = status;
            break;
        }
        if (std::chrono::steady_clock::now() > running.deadline) {
            endGroup(running);
            // This wait may block, as the group has just been killed; it collects the status and
            // leaves no zombie.
            waitpid(running.pid, &status, 0);
            result.status = status;
            result.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.output = filebytes::readFile(running.root / "stdout");
    result.errors = filebytes::readFile(running.root / "stderr");
    result.commands = filebytes::readFile(running.root / "commands.log");
    result.shellCommands = filebytes::readFile(running.root / "shell.log");
    std::error_code ignored;
    fs::remove_all(running.root, ignored);
    return result;
}

Result run(const Request& request) {
    Running running = start(request);
    return finish(running);
}

// A program may exit by itself between the deadline check and the kill, so a timed-out run is
// ruled out explicitly, whatever its status.
bool exitedWith(const Result& result, int code) {
    return !result.timedOut && WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

std::string describeEnd(const Result& result) {
    // Tested first, since the kill from finish would otherwise read as "killed by signal 9".
    if (result.timedOut) {
        return "timed out";
    }
    if (WIFSIGNALED(result.status)) {
        return "killed by signal " + std::to_string(WTERMSIG(result.status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(result.status));
}

}  // namespace sandbox
