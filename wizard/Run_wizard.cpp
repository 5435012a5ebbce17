#include "Run_wizard.h"
