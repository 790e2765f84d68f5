#include "Application.h"

TApplication Application;
