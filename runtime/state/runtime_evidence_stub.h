// Stand-in for the evidence module's fresh-files request, which the command
// line calls; the evidence module replaces this header and its .cpp.
#pragma once

// Asks for fresh evidence files this session; must precede
// runtime_evidence_init.
void runtime_evidence_request_fresh(void);
