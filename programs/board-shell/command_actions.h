#pragma once

#include <cstdint>

class ShellSession;
struct Command;

// Each command's action, the table's column (command_table.cpp): a
// reading's value, 0 for the others. They work on the session, whose friend
// they are, and are defined with it.
struct CommandActions {
    static std::uint32_t dioWrite(ShellSession& session, const Command& command);
    static std::uint32_t dioSet(ShellSession& session, const Command& command);
    static std::uint32_t dioClear(ShellSession& session, const Command& command);
    static std::uint32_t dioToggle(ShellSession& session, const Command& command);
    static std::uint32_t dioOutputs(ShellSession& session, const Command& command);
    static std::uint32_t dioRead(ShellSession& session, const Command& command);
    static std::uint32_t dioInput(ShellSession& session, const Command& command);
    static std::uint32_t ppiMode(ShellSession& session, const Command& command);
    static std::uint32_t ppiRead(ShellSession& session, const Command& command);
    static std::uint32_t ppiWrite(ShellSession& session, const Command& command);
    static std::uint32_t ppiBitSet(ShellSession& session, const Command& command);
    static std::uint32_t ppiBitClear(ShellSession& session, const Command& command);
    static std::uint32_t ctrMode(ShellSession& session, const Command& command);
    static std::uint32_t ctrLoad(ShellSession& session, const Command& command);
    static std::uint32_t ctrRead(ShellSession& session, const Command& command);
    static std::uint32_t ctrLatch(ShellSession& session, const Command& command);
    static std::uint32_t ctrMode0(ShellSession& session, const Command& command);
    static std::uint32_t ctrStatus(ShellSession& session, const Command& command);
    static std::uint32_t portIn(ShellSession& session, const Command& command);
    static std::uint32_t portOut(ShellSession& session, const Command& command);
    static std::uint32_t wait(ShellSession& session, const Command& command);
    static std::uint32_t print(ShellSession& session, const Command& command);
    static std::uint32_t status(ShellSession& session, const Command& command);
    static std::uint32_t help(ShellSession& session, const Command& command);

private:
    static std::uint32_t countByReadBack(ShellSession& session, const Command& command);
    static std::uint32_t ppiBit(ShellSession& session, const Command& command, bool high);
};
