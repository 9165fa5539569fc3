// The bundle as a 32-bit Linux program, the reference the bare PC's runs
// are compared with.
int runConformanceBundle(int argc, char** argv, char** envp);

int main(int argc, char** argv, char** envp)
{
    return runConformanceBundle(argc, argv, envp);
}
