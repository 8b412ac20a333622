#include "cli_options.hpp"

#include <CLI/CLI.hpp>

namespace dz {

namespace {

constexpr int usageError = 2;

void describe(CLI::App& app, CliOptions& options, std::string& mode) {
    app.add_option("MODE", mode, "join: a block for each function but main; merge: one block")
        ->required()
        ->check(CLI::IsMember({"join", "merge"}));
    app.add_option("INPUT", options.input, "the ELF32 little-endian MIPS file")->required();
    app.add_option("-o,--output", options.output,
                   "write the document to FILE (\".bas\" appended when its name holds no \".\"); "
                   "without it the document goes to standard output")
        ->option_text("FILE");
    app.add_option("-n,--name", options.name,
                   "base name for the Merge block and the date line (default: from FILE, else "
                   "\"test\")")
        ->option_text("NAME");
    app.add_flag("--cfunction", options.cfunction,
                 "CFUNCTION ... END CFUNCTION blocks instead of CSUB ... END CSUB");
    app.add_flag("-v,--verbose", options.verbose, "print the log lines to standard error");
    app.add_flag("--strict", options.strict,
                 "exit with status 3 when there are warnings (code that cannot run away from its "
                 "link address, data left out, a file that is not what the conversion expects)");
    app.add_flag("--all-warnings", options.allWarnings,
                 "print every warning; without it at most 10 of a kind, then how many more");
    app.set_version_flag("--version", std::string("derirazazevu-cli ") + DZ_VERSION);
}

} // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments, std::FILE* out,
                               std::FILE* err) {
    CLI::App app{"Converts the code section of a MIPS32 ELF file into BASIC CSUB or CFUNCTION "
                 "blocks.",
                 "derirazazevu-cli"};
    app.footer("Warnings go to standard error, one line each (at most 10 of a kind unless "
               "--all-warnings), and change neither the document nor the exit status (unless "
               "--strict): absolute jumps and calls that are not rewritten (tail calls: compile "
               "with -fno-optimize-sibling-calls), rewritten calls beyond a BAL's reach or "
               "outside .text, Join calls between blocks, lui of addresses in the code or data, "
               "data sections, MIPS16 or microMIPS functions, code before the first function, "
               "two functions at one address, block names the interpreter rejects, Merge "
               "without main, a file that is not MIPS or lacks .text, .symtab or .strtab.");
    CliOptions options;
    std::string mode;
    describe(app, options, mode);
    app.allow_windows_style_options(false); // a path may begin with "/"
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    if (!reversed.empty()) {
        reversed.pop_back(); // the program name
    }
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), out);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::fprintf(out, "%s\n", app.version().c_str());
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        std::fprintf(err, "derirazazevu-cli: %s\n%s", error.what(), app.help().c_str());
        return {std::nullopt, usageError};
    }
    options.mode = mode == "join" ? ConversionMode::Join : ConversionMode::Merge;
    return {options, 0};
}

} // namespace dz
