// The sandbox runner shared by the whole-program tests and the session fuzzer.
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

constexpr const char* kStubbedCommands[] = {"open", "clear"};

void writeStub(const fs::path& bin, const std::string& name, const fs::path& log) {
    const fs::path stub = bin / name;
    filebytes::writeFile(
        stub, "#!/bin/sh\nprintf '%s\\n' \"" + name + "${1+ }$*\" >> '" + log.string() + "'\n");
    fs::permissions(stub, fs::perms::owner_all);
}

std::string nameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The child's whole environment: nothing of the caller's but the sanitizer
// settings, so that a sanitizer build reports alike, then the additions.
std::vector<std::string> childEnvironment(const Request& request, const fs::path& bin,
                                          const fs::path& shellLog) {
    std::vector<std::string> environment = {"PATH=" + bin.string() + ":/usr/bin:/bin",
                                            "HOME=" + request.directory.string(), "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    std::vector<std::string> additions = request.environment;
    if (!request.shellRecorder.empty()) {
        additions.insert(additions.begin(), {"LD_PRELOAD=" + request.shellRecorder,
                                             "ZENTROCALC_SHELL_LOG=" + shellLog.string()});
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

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& entry : strings) {
        pointers.push_back(entry.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for the child until the deadline; past it, ends the child's whole
// process group, so the shells it started go too.
void waitWithin(pid_t child, double seconds, Result& result) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            result.status = status;
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            result.status = status;
            result.timedOut = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

fs::path makeTemporaryDirectory(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory");
    }
    return pattern;
}

Result run(const Request& request) {
    const fs::path root = makeTemporaryDirectory("zentrocalc-sandbox-");
    const fs::path bin = root / "bin";
    const fs::path log = root / "commands.log";
    const fs::path shellLog = root / "shell.log";
    fs::create_directories(bin);
    for (const char* name : kStubbedCommands) {
        if (std::find(request.unstubbed.begin(), request.unstubbed.end(), name) ==
            request.unstubbed.end()) {
            writeStub(bin, name, log);
        }
    }
    const std::string inputPath = (root / "input").string();
    const std::string outputPath = (root / "stdout").string();
    const std::string errorPath = (root / "stderr").string();
    filebytes::writeFile(inputPath, request.input);

    // Everything the child needs is made before fork: after it, the child
    // only calls what is safe in a copy of a threaded process.
    std::vector<std::string> environment = childEnvironment(request, bin, shellLog);
    std::vector<char*> envp = pointersTo(environment);
    std::vector<std::string> argumentStrings = {request.program};
    argumentStrings.insert(argumentStrings.end(), request.arguments.begin(),
                           request.arguments.end());
    std::vector<char*> argv = pointersTo(argumentStrings);
    const std::string directory = request.directory.string();

    Result result;
    const pid_t child = fork();
    if (child < 0) {
        fs::remove_all(root);
        throw std::runtime_error("cannot start a process");
    }
    if (child == 0) {
        setpgid(0, 0);
        const int in = open(inputPath.c_str(), O_RDONLY);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Set on both sides, so the group exists whichever runs first.
    setpgid(child, child);
    waitWithin(child, request.timeLimitSeconds, result);
    result.output = filebytes::readFile(outputPath);
    result.errors = filebytes::readFile(errorPath);
    result.commands = filebytes::readFile(log);
    result.shellCommands = filebytes::readFile(shellLog);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return result;
}

bool exitedWith(const Result& result, int code) {
    return !result.timedOut && WIFEXITED(result.status) && WEXITSTATUS(result.status) == code;
}

std::string describeEnd(const Result& result) {
    if (result.timedOut) {
        return "timed out";
    }
    if (WIFSIGNALED(result.status)) {
        return "killed by signal " + std::to_string(WTERMSIG(result.status));
    }
    return "exit status " + std::to_string(WEXITSTATUS(result.status));
}

}  // namespace sandbox
