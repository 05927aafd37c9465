// tm60ctl's output when it cannot be written: a full device, a file-size limit, a
// reader of stdout that has gone. Nothing is reported as done that was not written, no
// half row or half file is left, and a closed pipe ends the command quietly.
#include "tests/cli/ctl_run.h"
#include "tests/support/ctl_child.h"
#include "tests/support/sim_process.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Output : public testing::Test {
protected:
    std::vector<std::string> On(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-p", sim.link(), "--timeout", "300"});
        return args;
    }
    SimProcess sim{{}, 0};
};

struct FullCase {
    const char* name;
    std::vector<std::string> args;
    bool needsModule;
};

void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.name;
}

class FullStdout : public Output, public testing::WithParamInterface<FullCase> {};

TEST_P(FullStdout, IsStatusFiveWithTheReason) {
    CtlSetup setup;
    setup.stdoutFile = "/dev/full";
    const auto& c = GetParam();
    const CtlRun r = RunCtl(c.needsModule ? On(c.args) : c.args, setup);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("cannot write standard output: No space left on device"),
              std::string::npos)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, FullStdout,
    testing::Values(FullCase{"ReadJson", {"read", "--json"}, true},
                    FullCase{"ReadPlain", {"read", "ch1"}, true},
                    FullCase{"BackupToStdout", {"-m", "N", "backup", "-"}, true},
                    FullCase{"Watch", {"watch", "--count", "2", "--interval", "0"}, true},
                    FullCase{"Names", {"names"}, false}, FullCase{"Help", {"--help"}, false},
                    FullCase{"Version", {"--version"}, false}),
    [](const testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

TEST_F(Output, WatchOntoAFullDeviceWithAppend) {
    const CtlRun r =
        RunCtl(On({"watch", "--count", "3", "--interval", "0", "--csv", "/dev/full", "--append"}));
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << r.err;
}

// A disk that fills up during a run: the rows written stay, whole, and the run ends.
TEST_F(Output, WatchStopsAtAFileSizeLimitWithWholeRows) {
    const std::string csv = sim.dir() + "/burn-in.csv";
    CtlSetup setup;
    setup.fileSizeLimit = 1000;
    const CtlRun r =
        RunCtl(On({"watch", "ch1", "--interval", "0", "--count", "200", "--csv", csv}), setup);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("cannot write " + csv + ": File too large"), std::string::npos) << r.err;
    const auto rows = Lines(ctl_child::ReadWhole(csv));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "time,address,ch1,error");
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(rows[i].size() - 6), ",1,25,") << rows[i];
    EXPECT_EQ(ctl_child::ReadWhole(csv).back(), '\n');
    EXPECT_LT(rows.size(), 200u);
}

TEST_F(Output, AFailedBackupLeavesThePreviousFileWhole) {
    const std::string file = sim.dir() + "/golden.json";
    ASSERT_EQ(RunCtl(On({"-m", "N", "backup", file})).status, 0);
    const std::string before = ctl_child::ReadWhole(file);
    const auto files = FilesIn(sim.dir());

    const CtlRun refused = RunCtl(On({"-m", "N", "backup", file}));
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(file + " exists; add --force"), std::string::npos) << refused.err;

    CtlSetup setup;
    setup.fileSizeLimit = 64;
    const CtlRun r = RunCtl(On({"-m", "N", "backup", "--force", file}), setup);
    EXPECT_EQ(r.status, 5) << r.err;
    EXPECT_NE(r.err.find("cannot write " + file + ": File too large"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("saved"), std::string::npos) << r.err;
    EXPECT_EQ(ctl_child::ReadWhole(file), before);
    EXPECT_EQ(FilesIn(sim.dir()), files) << "no temporary file left";

    const CtlRun forced = RunCtl(On({"-m", "N", "backup", "--force", file}));
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.err.find("settings saved to " + file), std::string::npos);
}

// A backup onto a pipe or a device goes into it, and one onto a symbolic link into the
// file it names: a rename would have put a plain file in their place (as root, in place
// of /dev/full itself).
TEST_F(Output, ABackupGoesIntoAPipeADeviceOrTheFileALinkNames) {
    const std::string pipe = sim.dir() + "/pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto read = std::async(std::launch::async, [&] { return ctl_child::ReadWhole(pipe); });
    const CtlRun piped = RunCtl(On({"-m", "N", "backup", pipe}));
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Had nothing opened the pipe for writing, the reader would wait for ever.
    while (read.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_NE(read.get().find("\"format\": \"tm60-backup/1\""), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the pipe";

    const CtlRun full = RunCtl(On({"-m", "N", "backup", "/dev/full"}));
    EXPECT_EQ(full.status, 5) << full.err;
    EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
        << full.err;
    ASSERT_EQ(::lstat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const std::string target = sim.dir() + "/golden.json";
    const std::string link = sim.dir() + "/link.json";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(::symlink("golden.json", link.c_str()), 0);
    const CtlRun linked = RunCtl(On({"-m", "N", "backup", "--force", link}));
    EXPECT_EQ(linked.status, 0) << linked.err;
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "still the link";
    EXPECT_NE(ctl_child::ReadWhole(target).find("tm60-backup/1"), std::string::npos);
}

// tm60ctl watch | head -1, under a parent that ignores SIGPIPE: the run ends quietly
// as soon as the reader has gone, its CSV file whole.
TEST_F(Output, AReaderThatGoesAwayEndsWatchQuietly) {
    const std::string csv = sim.dir() + "/piped.csv";
    CtlSetup setup;
    setup.ignoreSigpipe = true;
    setup.closeStdoutAfterLines = 1;
    const CtlRun r = RunCtl(On({"watch", "--interval", "0", "--csv", csv}), setup);
    EXPECT_EQ(r.signal, SIGPIPE) << r.status << " " << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& row : Lines(ctl_child::ReadWhole(csv)))
        EXPECT_EQ(std::count(row.begin(), row.end(), ','), 4) << row;
}

} // namespace
