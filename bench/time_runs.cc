// actrep_time_runs: times short commands in alternating rounds, without a shell between.
// Usage: actrep_time_runs ROUNDS OUTPUT COMMAND [";" COMMAND]...
// A COMMAND is a program and its arguments, after any NAME=VALUE words that go into its
// environment. Each round runs every command once, in turn, with standard output to the file
// OUTPUT, and prints one line: each command's wall time in seconds. A command that fails
// ends the timing with its status.
//
// The shell's own timing (date before and after) costs a process start of its own, as much as
// a run on a small log: here only the spawn and the wait are inside the clock.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// The environment of a command: the process's own, with NAME=VALUE words replacing or adding.
std::vector<char*> environment_with(const std::vector<char*>& settings) {
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    bool replaced = false;
    for (char* setting : settings) {
      const std::size_t name = std::strchr(setting, '=') - setting + 1;
      if (std::strncmp(*entry, setting, name) == 0) replaced = true;
    }
    if (!replaced) envp.push_back(*entry);
  }
  envp.insert(envp.end(), settings.begin(), settings.end());
  envp.push_back(nullptr);
  return envp;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: actrep_time_runs ROUNDS OUTPUT COMMAND [; COMMAND]...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const char* output = argv[2];
  std::vector<Command> commands(1);
  std::vector<char*> settings;
  for (int i = 3; i < argc; ++i) {
    Command& command = commands.back();
    if (std::strcmp(argv[i], ";") == 0) {
      command.envp = environment_with(settings);
      settings.clear();
      commands.emplace_back();
    } else if (command.argv.empty() && std::strchr(argv[i], '=') != nullptr) {
      settings.push_back(argv[i]);
    } else {
      command.argv.push_back(argv[i]);
    }
  }
  commands.back().envp = environment_with(settings);
  for (Command& command : commands) {
    if (command.argv.empty()) {
      std::fprintf(stderr, "actrep_time_runs: an empty command\n");
      return 2;
    }
    command.argv.push_back(nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  for (int round = 0; round < rounds; ++round) {
    std::string line;
    for (Command& command : commands) {
      const auto start = std::chrono::steady_clock::now();
      pid_t pid = 0;
      if (posix_spawnp(&pid, command.argv[0], &actions, nullptr, command.argv.data(),
                       command.envp.data()) != 0) {
        std::fprintf(stderr, "actrep_time_runs: cannot start %s\n", command.argv[0]);
        return 1;
      }
      int status = 0;
      while (waitpid(pid, &status, 0) < 0) {
      }
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "actrep_time_runs: %s failed\n", command.argv[0]);
        return 1;
      }
      if (!line.empty()) line += ' ';
      line += std::to_string(took.count());
    }
    std::printf("%s\n", line.c_str());
  }
  posix_spawn_file_actions_destroy(&actions);
  return 0;
}
