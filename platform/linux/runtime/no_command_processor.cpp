// The program is linked with --wrap=system: like the bench PC, this host has
// no command processor, so a command does nothing and reports -1 instead of
// a shell printing "cls: not found" over the screen.
extern "C" int __wrap_system(const char* command)
{
    return command == nullptr ? 0 : -1;
}
