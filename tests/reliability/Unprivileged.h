// Permission bits do not bind root, and the tests run as root in CI. While an OrdinaryUser lives,
// a process started as root acts as "nobody" (its real and effective user and group, no
// supplementary groups), so that a mode-000 file or a read-only directory means what it means to
// a person; root is kept as the saved identity and comes back when it ends. The real identity
// goes too, so that a program the test starts meanwhile is plainly nobody's: with real root and
// effective nobody it would start with changed credentials, not dumpable, and LeakSanitizer,
// which needs to trace it, would fail it. A process of an ordinary user stays as it is: the bits
// already bind it. The directory given is handed to nobody first, so that the test can make its
// files there.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

class OrdinaryUser {
public:
    explicit OrdinaryUser(const std::filesystem::path& workDirectory) { Drop(workDirectory); }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    ~OrdinaryUser() { Restore(); }

    // Back to root before the scope ends (to clean up what nobody may not remove).
    void Restore()
    {
        if (!dropped)
            return;
        dropped = false;
        EXPECT_EQ(::setresuid(0, 0, 0), 0);
        EXPECT_EQ(::setresgid(0, 0, 0), 0);
        EXPECT_EQ(::setgroups(savedGroups.size(), savedGroups.data()), 0);
    }

private:
    void Drop(const std::filesystem::path& workDirectory)
    {
        if (::geteuid() != 0)
            return;
        const passwd* nobody = ::getpwnam("nobody");
        const group* nogroup = ::getgrnam("nogroup");
        ASSERT_NE(nobody, nullptr);
        const gid_t gid = nogroup != nullptr ? nogroup->gr_gid : nobody->pw_gid;
        const uid_t uid = nobody->pw_uid;
        ASSERT_EQ(::chown(workDirectory.c_str(), uid, gid), 0);
        const int count = ::getgroups(0, nullptr);
        savedGroups.resize(static_cast<std::size_t>(count > 0 ? count : 0));
        if (count > 0) {
            ASSERT_EQ(::getgroups(count, savedGroups.data()), count);
        }
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setresgid(gid, gid, 0), 0);
        ASSERT_EQ(::setresuid(uid, uid, 0), 0);
        dropped = true;
    }

    std::vector<gid_t> savedGroups;
    bool dropped = false;
};
