/*
 * Fakes the account lookups so a scope can act as a user without a home. The constructor saves and
 * unsets HOME, stores the home for other accounts, then raises a shared flag. While the flag is
 * up, getpwuid and getpwnam return a made-up entry; otherwise they forward to the next definition
 * that dlsym finds.
 */
#include "support/AccountWithoutHome.h"

#include "support/EnvironmentValue.h"

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <pwd.h>
#include <string>

namespace
{
std::atomic<bool> withoutHome { false };
std::string otherHome;

passwd madeUpEntry (const char* name, const char* home)
{
    // Value-initialised so unset fields are zero; the strings are pointers to the caller's
    // storage, not copies.
    passwd entry {};
    entry.pw_name = const_cast<char*> (name);
    entry.pw_passwd = const_cast<char*> ("x");
    entry.pw_dir = const_cast<char*> (home);
    entry.pw_shell = const_cast<char*> ("/usr/sbin/nologin");
    return entry;
}

template <typename Function>
Function* systemFunction (const char* name)
{
    return reinterpret_cast<Function*> (::dlsym (RTLD_NEXT, name));
}
} // namespace

// Found before the C library's, by every call in the test executable (the framework is linked into it).
extern "C" passwd* getpwuid (uid_t uid)
{
    if (withoutHome)
    {
        // Static so the returned pointer outlives the call; each call overwrites it.
        static passwd entry;
        entry = madeUpEntry ("service", "");
        entry.pw_uid = uid;
        return &entry;
    }

    return systemFunction<passwd* (uid_t)> ("getpwuid") (uid);
}

extern "C" passwd* getpwnam (const char* name)
{
    if (withoutHome)
    {
        static passwd entry;
        entry = madeUpEntry (name, otherHome.c_str());
        return &entry;
    }

    return systemFunction<passwd* (const char*)> ("getpwnam") (name);
}

namespace corvel::test
{
AccountWithoutHome::AccountWithoutHome (const char* otherAccountsHome)
    : previousHome (environmentValue ("HOME"))
{
    otherHome = otherAccountsHome;
    ::unsetenv ("HOME");
    // Raised last, after HOME is gone and otherHome is set.
    withoutHome = true;
}

AccountWithoutHome::~AccountWithoutHome()
{
    withoutHome = false;
    restoreEnvironmentValue ("HOME", previousHome);
}
} // namespace corvel::test
