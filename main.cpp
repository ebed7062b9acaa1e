#include "shell/modMain_ui.h"

int main(int argc, char** argv)
{
    return Main(argc, argv);
}
