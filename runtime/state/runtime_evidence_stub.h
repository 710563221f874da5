// Stand-ins for the evidence module's fresh-files request and build
// description, which the command line calls; the evidence module replaces
// this header and its .cpp.
#pragma once

// Asks for fresh evidence files this session; must precede
// runtime_evidence_init.
void runtime_evidence_request_fresh(void);
// The build description, one line of at most 255 characters.
const char* genesis_build_info_string(void);
