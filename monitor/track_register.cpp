// The converter's progress dialog and the register of report files.
#include "monitor.h"

void OnTrackStart()
{
}

void RefreshTrackNames()
{
}

void ReleaseTrackRegister()
{
}
