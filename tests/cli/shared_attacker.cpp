// shared_attacker MODE SHARED VICTIM LOG
//
// A co-user of the shared results directory SHARED who takes each staging
// directory a run makes there, as fast as the kernel tells of it: the
// staging directory and one of the attacker's own, made beforehand beside
// it, exchange names in one rename, so that from then on the run's name for
// its staging leads into the attacker's tree.
//
//   swap-at-creation    the attacker's directory is empty and watched: a
//                       run that writes anything in it after the exchange
//                       wrote its set where the attacker can read and
//                       change it ("written" in LOG).
//   swap-during-removal the attacker's tree holds a directory b of many
//                       files, named in part as the files in VICTIM are;
//                       at the first removal seen in b, b and a link to
//                       VICTIM exchange names, so that a removal by a path
//                       through b removes the victim's files ("exchanged").
//
// Each capture is a line "captured" in LOG; "ready" once it watches. It
// runs until it is killed, and takes a bounded number of staging
// directories, its trees all made before it is ready.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view staging_prefix = ".advect_lab-new-";
// Enough files in b that a removal by paths is still at work in it when the
// link takes b's place.
constexpr int filler_files = 2000;
// The staging directories taken, at most: as many trees are made at the
// start (tests/lab/shared_directory.sh runs until all are used).
constexpr int removal_rounds = 10;
constexpr int creation_rounds = 60;
// The names in the victim's directory (tests/lab/shared_directory.sh).
constexpr const char* victim_names[] = {"target.txt", "file", "loot.txt", "inner"};

int log_fd = -1;

void note(std::string_view line)
{
    const std::string text = std::string(line) + "\n";
    if (::write(log_fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::exit(3);
}

[[noreturn]] void give_up(const std::string& what)
{
    std::fprintf(stderr, "shared_attacker: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(2);
}

void make_file(int directory, const std::string& name)
{
    const int fd = ::openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        give_up("cannot make " + name);
    ::close(fd);
}

// The attacker's next directory, at `name` in `shared`, watched by
// `watcher`: the descriptor of its watch.
int prepare(int shared, const std::string& name, bool removal, int watcher, const std::string& shared_path)
{
    if (::mkdirat(shared, name.c_str(), 0777) != 0)
        give_up("cannot make " + name);
    std::string watched = shared_path + "/" + name;
    if (removal) {
        const std::string b = name + "/b";
        if (::mkdirat(shared, b.c_str(), 0777) != 0)
            give_up("cannot make " + b);
        const int inside = ::openat(shared, b.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (inside < 0)
            give_up("cannot open " + b);
        for (const char* victim_name : victim_names)
            make_file(inside, victim_name);
        for (int i = 0; i < filler_files; ++i)
            make_file(inside, "f" + std::to_string(i));
        ::close(inside);
        watched += "/b";
    }
    const int watch = ::inotify_add_watch(watcher, watched.c_str(), removal ? IN_DELETE : IN_CREATE);
    if (watch < 0)
        give_up("cannot watch " + watched);
    return watch;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    const std::string mode = argv[1];
    const std::string shared_path = argv[2];
    const std::string victim = argv[3];
    const bool removal = mode == "swap-during-removal";
    if (!removal && mode != "swap-at-creation")
        return 2;
    ::umask(0);
    log_fd = ::open(argv[4], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    const int shared = ::open(shared_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int watcher = ::inotify_init1(IN_CLOEXEC);
    if (log_fd < 0 || shared < 0 || watcher < 0)
        give_up("cannot start");
    if (::inotify_add_watch(watcher, shared_path.c_str(), IN_CREATE | IN_ONLYDIR) < 0)
        give_up("cannot watch " + shared_path);

    // Every tree made before the first run: making one while a run goes on
    // would leave that run time to end before the attacker acts.
    const int rounds = removal ? removal_rounds : creation_rounds;
    std::vector<int> watches;
    for (int round = 0; round < rounds; ++round)
        watches.push_back(prepare(shared, "attacker-" + std::to_string(round), removal, watcher, shared_path));
    int round = 0;
    std::string taken;    // the staging name that now leads to the attacker's tree
    int taken_watch = -1; // the watch of that tree
    note("ready");
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t got = ::read(watcher, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            give_up("cannot read the watch");
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const std::string name = event.len > 0 ? std::string(buffer + at + sizeof event) : std::string();
            at += static_cast<ssize_t>(sizeof event + event.len);
            if (event.wd == taken_watch && taken_watch >= 0) {
                if (!(event.mask & (IN_CREATE | IN_DELETE)))
                    continue; // the watch's own end
                if (!removal) {
                    note("written " + name);
                    continue;
                }
                const std::string link = "link-" + std::to_string(round);
                const std::string b = taken + "/b";
                if (::symlinkat(victim.c_str(), shared, link.c_str()) != 0)
                    give_up("cannot make " + link);
                // b may be gone already: the removal outran the attacker.
                note(::renameat2(shared, b.c_str(), shared, link.c_str(), RENAME_EXCHANGE) == 0 ? "exchanged" : "late");
                ::inotify_rm_watch(watcher, taken_watch);
                taken_watch = -1;
                continue;
            }
            if (round == rounds)
                continue;
            if (!(event.mask & IN_ISDIR) || !name.starts_with(staging_prefix))
                continue;
            const std::string mine = "attacker-" + std::to_string(round);
            if (::renameat2(shared, name.c_str(), shared, mine.c_str(), RENAME_EXCHANGE) != 0)
                continue; // gone already: the run ended first
            note("captured");
            if (taken_watch >= 0)
                ::inotify_rm_watch(watcher, taken_watch);
            taken = name;
            taken_watch = watches[static_cast<std::size_t>(round++)];
        }
    }
}
