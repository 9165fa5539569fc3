// The ping-pong as a plain Linux program, for the 32-bit build run under
// qemu-i386.
int runThreadPingPong(int argc, char** argv, char** envp);

int main(int argc, char** argv, char** envp)
{
    return runThreadPingPong(argc, argv, envp);
}
