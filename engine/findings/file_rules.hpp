#pragma once

// The rules that look at the file once: its kind, its sections and its
// function symbols.

#include "engine/findings/finding_rules.hpp"

namespace dz {

void findFileKind(const ExaminedProgram& program, FileFindings& found);
void findDataSections(const ExaminedProgram& program, FileFindings& found);
void findMissingMain(const ExaminedProgram& program, FileFindings& found);
void findDroppedFunctions(const ExaminedProgram& program, FileFindings& found);
void findSharedAddresses(const ExaminedProgram& program, FileFindings& found);
void findCompressedFunctions(const ExaminedProgram& program, FileFindings& found);
void findCodeAhead(const ExaminedProgram& program, FileFindings& found);

} // namespace dz
