#include "sockets/application.h"
