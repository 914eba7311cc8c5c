/*
 * Applies the heap settings before constructing Program; Run's result becomes the exit code.
 */
#include "foundation/HeapSettings.h"
#include "main/Program.h"

int main(int argc, char** argv)
{
    ApplyHeapSettings();
    Program program(argc, argv);
    return program.Run();
}
