#include "catalogue/frmJM.h"
#include "shell/core/ProcessSetup.h"
#include "shell/frmOptions.h"
#include "shell/modMain_ui.h"

int main(int argc, char** argv)
{
    ProcessSetup::settleTimeZone();
    // The shell knows no catalogue window: the Options dialog's units button is
    // connected to the units editor here.
    frmOptions::setUnitsEditor(&frmJM::Display);
    return Main(argc, argv);
}
