#include "programs/board-shell/command_admission.h"

bool CommandAdmission::admit(const Command& command, TextLine& error)
{
    error.clear();
    std::int8_t& mode = counterMode_[command.channel];
    switch (command.verb) {
    case Verb::ppiMode:
        ppiMode_ = true;
        return true;
    case Verb::ppiRead:
    case Verb::ppiWrite:
    case Verb::ppiBitSet:
    case Verb::ppiBitClear:
        if (!ppiMode_) {
            error.append(command.words.text()).append(": no ppi mode yet (ppi mode A B C first)");
            return false;
        }
        return true;
    case Verb::ctrMode:
        mode = static_cast<std::int8_t>(command.mode);
        return true;
    case Verb::ctrLoad:
    case Verb::ctrMode0:
        if (mode == noMode) {
            error.append(command.words.text()).append(": channel ").appendDecimal(command.channel);
            error.append(" has no mode yet (ctr ").appendDecimal(command.channel).append(" mode M first)");
            return false;
        }
        // The chip's range in the two periodic modes is 2 to 65536; what a
        // count of 1 does there varies from part to part.
        if (command.verb == Verb::ctrLoad && command.value == 1 && (mode == 2 || mode == 3)) {
            error.append(command.words.text()).append(": count 1 is outside mode ").appendDecimal(mode);
            error.append("'s 2-65536 (0 counts 65536)");
            return false;
        }
        if (command.verb == Verb::ctrMode0) {
            mode = 0;
        }
        return true;
    default:
        return true;
    }
}
