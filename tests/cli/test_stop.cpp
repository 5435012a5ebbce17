// Stopping gravelkin with signals during a long in-place run: the files in hand are
// finished, what was done is printed, and every input is wholly old or wholly new.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_harness.h"

namespace {

constexpr int tree_files = 3000;
const std::string filler(6000, '.');

std::string old_content(int k) { return "foo " + std::to_string(k) + filler; }
std::string new_content(int k) { return "bar " + std::to_string(k) + filler; }

struct stop_case {
    const char* name;
    std::vector<int> signals;  // sent one right after the other
    int exit_status;           // -1: ended by the signal itself (or, when the first one has
                               // already wound the run up, as for one signal)
};

// Whether the process catches the signal yet, from its SigCgt mask in /proc.
bool catches(pid_t process, int number) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1;
    }
    return false;
}

// Waits until the run has put its stop handlers in place: a signal sent earlier would end
// it as the default action does, which a slow start (sanitizers, a loaded machine) made
// happen now and then.
void wait_for_stop_handlers(pid_t process) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(catches(process, SIGINT) && catches(process, SIGTERM)) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

class CliStop : public CliTest, public ::testing::WithParamInterface<stop_case> {};

TEST_P(CliStop, SignalEndsTheRunWithInputsWholeAndReported) {
    const stop_case& c = GetParam();
    for (int k = 0; k < tree_files; ++k)
        write_file("tree/d" + std::to_string(k % 10) + "/f" + std::to_string(k) + ".txt", old_content(k));
    // Signalled once the run is under way; the wait is short next to the run's length.
    while_running = [&](pid_t child) {
        wait_for_stop_handlers(child);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int number : c.signals) {
            ::kill(child, number);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const run_result result = run({"-v", "-f", "foo", "-r", "bar", "-i", "-q", "tree"});

    if (c.exit_status < 0) {
        EXPECT_TRUE(result.signal == c.signals.front() || result.status == 128 + c.signals.front())
            << result.status;
    } else {
        ASSERT_EQ(result.status, c.exit_status) << "the run ended before the signal? " << result.err;
        EXPECT_NE(result.err.find("stopped after"), std::string::npos) << result.err;
    }
    // Every file the search came to has a line: "Done", or "FAIL" for one the stop kept
    // from being written. A program ended by the signal may have been cut off mid-line.
    std::set<std::string> reported_done;
    std::istringstream lines(result.signal ? std::string() : result.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t'), second_tab = line.find('\t', tab + 1);
        const std::string status = line.substr(0, tab), name = line.substr(tab + 1, second_tab - tab - 1);
        if (status == "Done") reported_done.insert(name);
        else EXPECT_EQ(line, "FAIL\t" + name + "\tnot written: stopped");
    }
    int changed = 0;
    for (int k = 0; k < tree_files; ++k) {
        const std::string name = "tree/d" + std::to_string(k % 10) + "/f" + std::to_string(k) + ".txt";
        const std::string now = read_file(name);
        ASSERT_TRUE(now == old_content(k) || now == new_content(k)) << name;
        if (now == new_content(k)) ++changed;
        if (c.exit_status >= 0) {
            EXPECT_EQ(reported_done.count(name), now == new_content(k) ? 1u : 0u) << name;
        }
    }
    if (c.exit_status >= 0) {
        EXPECT_LT(changed, tree_files) << "nothing was left undone";
    }
    // Nothing but the inputs is left in the tree.
    EXPECT_EQ(files_below(at("tree")).size(), size_t(tree_files));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStop,
                         ::testing::Values(stop_case{"interrupt", {SIGINT}, 130},
                                           stop_case{"terminate", {SIGTERM}, 143},
                                           stop_case{"second_interrupt_ends_at_once", {SIGINT, SIGINT}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the process has ended, without reaping it (the harness does that).
bool has_ended(pid_t process) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == process;
}

struct walk_stop_case {
    const char* name;
    std::vector<std::string> args;  // before the tree
};

class CliWalkStop : public CliTest, public ::testing::WithParamInterface<walk_stop_case> {};

// A downloaded tree's ignore file full of lines that make a backtracking matcher take
// minutes per name: the walk still moves on, and a SIGTERM ends it within moments, also
// where the whole tree is walked before the job starts (a diff).
TEST_P(CliWalkStop, SigtermEndsAWalkUnderAnEvilIgnoreFile) {
    // Lines that end in a set, so that each costs the matcher its full walk over a name:
    // the tree's walk takes many seconds, long after the signal.
    std::string evil = "**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/x/**/b\n";
    for (int k = 0; k < 1000; ++k) {
        for (int star = 0; star < 30; ++star) evil += "*a";
        evil += "*[bc]\n";
    }
    write_file("tree/.gitignore", evil);
    for (int k = 0; k < 2000; ++k)
        write_file("tree/d" + std::to_string(k % 20) + "/" + std::string(40, 'a') + std::to_string(k), "text");
    bool hung = false;
    while_running = [&](pid_t child) {
        wait_for_stop_handlers(child);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::kill(child, SIGTERM);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!has_ended(child) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hung = !has_ended(child);
        if (hung) ::kill(child, SIGKILL);
    };
    std::vector<std::string> args = GetParam().args;
    args.push_back("tree");
    const run_result result = run(args);
    EXPECT_FALSE(hung) << "still walking 5 s after SIGTERM";
    EXPECT_EQ(result.status, 128 + SIGTERM) << result.err;
    EXPECT_NE(result.err.find("stopped after"), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Modes, CliWalkStop,
                         ::testing::Values(walk_stop_case{"search_while_walking", {"-n", "-f", "one"}},
                                           walk_stop_case{"diff_after_the_walk", {"--diff", "-f", "one", "-r", "two"}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
