// Every command's usage line, kept in the program itself: its usage text lists them all without
// opening the commands module, which holds most of the commands and takes these from here.
#include "pagecache.h"

// Holds the usage text of each command as plain character arrays, which the command files declare
// and print after "usage: tarmin-report" and the command's name. Each text therefore starts with
// the arguments, and a colon leads from them to the description. The extern on each definition is
// needed: a const array at namespace scope is otherwise private to its file, and the commands
// would not link. Neighbouring literals are joined as they stand, so a piece has to carry its own
// space at the break.
extern const char cmd_calc_help[] =
    "TEMPLATE [--rows N] EXPR...: the value of each expression (user data sets get N made-up rows, default 1, whose "
    "fields hold their name and the row's number as text: Weight1), then how many expressions were compiled";

// PAGE_CACHE_OPTIONS_HELP has to be a string literal to be joined here. The space before it is
// part of the preceding piece, and the colon that ends the arguments opens the following one.
extern const char cmd_config_report_help[] =
    "--model JSON|--export XML --pdf OUT [--dump OUT] [--model-out JSON] " PAGE_CACHE_OPTIONS_HELP
    ": the configuration report of a block model (JSON, or a design-system export read by the program's importer) as a "
    "PDF, prepared as the program's report window prepares it; --dump writes the dump of its pages, --model-out the "
    "model as JSON";

// Three forms separated by semicolons: a whole page, one object as a vector picture, and one
// object's text output.
extern const char cmd_draw_help[] =
    "TEMPLATE [--page N] [--scale S] --png OUT: draw the objects of template page N (from 1, the first page that prints; "
    "the data page does not count) "
    "at scale S onto a white image; TEMPLATE --object NAME [--scale S] [--no-fill] "
    "(--emf OUT | --pdf OUT): the object alone as a vector picture, written as a metafile "
    "or played onto a PDF page of its size; TEMPLATE --object NAME --text: the object's "
    "text output as a vector export records it, one call a line";

extern const char cmd_dump_help[] =
    "TEMPLATE: the object tree of a template with every stored property";

// The bar with spaces around it separates subcommands, each with its own arguments and
// description.
extern const char cmd_gif_help[] =
    "raw FILE: every image's colour indices in stored order (interlaced rows by pass) to standard output | "
    "resave IN OUT: the file as the codec writes it";

extern const char cmd_load_help[] =
    "QP3 [--dump OUT] [--page N --png OUT] [--scale S]: read a prepared report; write the dump "
    "of its pages, or draw page N (from 1) into a PNG (status 1 when part of the file could not be read)";

extern const char cmd_picture_help[] =
    "info FILE | decode FILE [--png OUT]: a picture's properties, or the picture as drawn";

// The dots stand outside the brackets of --append because the option may be repeated with its
// template each time. --data is bracketed although a template with data sets needs it, which the
// description has to say.
extern const char cmd_prepare_help[] =
    "TEMPLATE [--data JSON] [--dump OUT] [--append TEMPLATE]... [--qp3 OUT] [--pdf OUT] "
    "[--picture-hash] [--thumbnails none|original|prepare|save|preview] [--thumbnail-reduce "
    "PERCENT] [--picture-cache-in-file] [--case-insensitive-expressions] " PAGE_CACHE_OPTIONS_HELP
    ": prepare a report over user data sets filled from a JSON object of named row lists, "
    "each --append template continuing its pages; write the dump of its pages, the prepared "
    "report or a PDF (at least one of them; --dump - writes to standard output); a template with data sets needs --data; "
    "--file-cache (or the template's EngineOptions.UseFileCache) moves pages past --max-mem megabytes, "
    "10 by default (0 moves every page but the first two), to a file in --temp-dir; docs/templates.md tells how to "
    "write a template";

// Unlike in prepare, --data has no brackets here: it is a required argument.
extern const char cmd_preview_help[] =
    "TEMPLATE --data JSON " PAGE_CACHE_OPTIONS_HELP
    ": prepare a report over user data sets filled from a JSON object of named row lists "
    "and show it in the preview window";

// applicationFor also searches the command line for --dialog, to start the application with
// widgets. Renaming the option takes a change there as well as in this text.
extern const char cmd_print_help[] =
    "QP3 --pdf OUT|--printer QUEUE [--pages RANGE] [--copies N] [--no-collate] [--odd|--even] [--order-reverse] "
    "[--mode default|split|join|scale] [--sheet PAPER] [--splice MM] [--duplex default|vertical|horizontal|simplex] "
    "[--dialog]: print a prepared report to a PDF file, or to a print queue of the machine (its pages' trays, "
    "paper, duplex and copies reach the queue's job), as the print dialog's choices say (PAPER is a paper number, "
    "9 for A4; --dialog shows the dialog to choose them)";

// The column order described here is the one writePapers prints, so the two change together.
extern const char cmd_printers_help[] =
    "[--papers NAME]: the printers (index, name, \"default\" on the selected one), then the papers of the selected "
    "printer or of printer NAME (number, name (the usual one where the printer names none), size in millimetres when the "
    "paper table has it), its resolution "
    "and margins; with no print queue the list holds the virtual printer and the message says so";

// VALUE and OUT share one pair of brackets because they go together: cmd_property takes two or
// four arguments and refuses three.
extern const char cmd_property_help[] =
    "TEMPLATE OBJECT.PROPERTY [VALUE OUT]: a published property of an object of the template (Memo1.Font.Charset; "
    "Report for the report itself) through the editor the program registers for it: the editor's class, the value as it "
    "shows it and the values it offers; with VALUE the editor sets it and the template is saved to OUT";

// Status 1 after load errors does not mean that OUT is missing: whatever could be read is still
// saved.
extern const char cmd_roundtrip_help[] =
    "IN OUT: load a template and save it again (errors of the load on stderr, and status 1)";

// The caller prints "svg" only before the first line, so the second form repeats the command's
// name and brings its own indent. The last line has no line break, as the caller adds it.
extern const char cmd_svg_help[] =
    "tree FILE...: print the element tree of SVG pictures\n"
    "  svg render FILE --png OUT [--size WxH] [--background COLOR]: draw an SVG picture into a PNG\n"
    "    file, at its own size or stretched to WxH pixels, on a transparent or coloured ground";

// The brackets around --width hold only together with --advances; without either of them cmd_text
// prints this usage and returns 2.
extern const char cmd_text_help[] =
    "--font NAME --size PT [--width W] [--advances] TEXT: the layout advances (600 per inch) of TEXT's UTF-16 "
    "units, or its lines wrapped into W report pixels, each as \"flags<TAB>line\" (1 first line of a paragraph, "
    "2 last line); lines of TEXT are separated by LF";

// The number of arguments is checked along with the subcommand's name: one file after attrs, two
// after roundtrip, and anything else prints this text.
extern const char cmd_xml_help[] =
    "attrs FILE | roundtrip IN OUT: list decoded attributes, or load and save a document";
