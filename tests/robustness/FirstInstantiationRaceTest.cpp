// The first GL instantiation of a process, made by several threads at once, each on its own
// context: every one of them must succeed. The race only exists once per process, so each
// round is a fresh process of the race helper.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

int RunHelper(int threads) {
  std::string helper = QORFX_RACE_HELPER_PATH;
  std::string plugin = QORFX_PLUGIN_PATH;
  std::string count = std::to_string(threads);
  std::vector<char*> argv = {helper.data(), plugin.data(), count.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(FirstInstantiationRace, EveryThreadOfAFreshProcessGetsItsInstance) {
  struct Round {
    int threads;
    int processes;
  };
  for (const Round& round : {Round{2, 12}, Round{4, 4}}) {
    int failedProcesses = 0;
    for (int p = 0; p < round.processes; ++p) {
      const int code = RunHelper(round.threads);
      ASSERT_NE(code, 2) << "the helper could not set up (no context or no plugin)";
      ASSERT_GE(code, 0) << "the helper could not be started";
      if (code != 0) ++failedProcesses;
    }
    EXPECT_EQ(failedProcesses, 0) << "processes of " << round.threads << " threads with a failed instantiation, of "
                                  << round.processes;
  }
}

}  // namespace
