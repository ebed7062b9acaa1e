// Another program writing the database straight through the engine (no presence lock),
// as the sqlcipher shell would: a process of its own, started with exec, so that it
// shares no lock state of the engine with the test (a forked child would inherit the
// test's record of the locks it holds, and the engine would refuse the write on that
// record alone, whatever the file's real locks are).
//
//   engine_writer <database> early|late
// reads the password as the first line of stdin. "early" opens the database at once;
// "late" opens it only when first told to write (and again at the next, when that
// open failed). It prints "READY", then reads one command a line:
//   go    runs BEGIN IMMEDIATE, raises the invoice number, adds the unit "other
//         program" and commits; prints "COMMITTED", or the engine's text of the first
//         step that failed (and rolls back);
//   hold  the same, and after the commit takes the file again (BEGIN EXCLUSIVE) and
//         keeps it until the next line comes, as a program that goes on working.
// It ends at the end of its input, or by itself after TestWait::HelperLifetime.

#include "data/DbInternal.h"
#include "tests/support/TestWait.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    ::alarm(TestWait::HelperLifetime);
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool early = std::string(argv[2]) == "early";
    // A lock held elsewhere is met quickly: a refusal is the answer looked for.
    DbInternal::defaultBusyTimeoutMs() = 200;
    std::string password;
    std::getline(std::cin, password);

    sqlite3* h = nullptr;
    const auto open = [&] {
        try {
            h = DbInternal::openKeyed(path, QString::fromStdString(password), false);
            return true;
        } catch (const DbException& e) {
            say(qPrintable(e.description()));
            return false;
        }
    };
    if (early && !open())
        return 1;
    say("READY");
    bool holding = false;
    for (std::string command; std::getline(std::cin, command);) {
        if (holding) {
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            holding = false;
        }
        if (!h && !open())
            continue;
        bool written = true;
        for (const char* sql : {"BEGIN IMMEDIATE", "UPDATE DocNumber SET RacunBroj = RacunBroj + 1",
                                "INSERT INTO JM (Naziv) VALUES ('other program')", "COMMIT"}) {
            if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
                say(sqlite3_errmsg(h));
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                written = false;
                break;
            }
        }
        if (!written)
            continue;
        say("COMMITTED");
        if (command == "hold")
            holding = sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    if (holding)
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return 0;
}
