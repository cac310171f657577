// The formats know pictures, not the commands that open and save them.
#include "document/document_commands.h"
