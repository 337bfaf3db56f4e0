// The spreadsheet writer's library, loaded at the first export: a program that is never
// asked for one then maps neither it nor the cryptography library it needs (1.5 MB resident
// at every start). The functions the export uses are defined here and pass each call on.
#include <xlsxwriter.h>

#include "data/Errors.h"
#include "data/LazyLibrary.h"

namespace {
LazyLibrary<AppError>& library() {
    static LazyLibrary<AppError> lib("libxlsxwriter.so.4", "записи книг Excel", "libxlsxwriter4");
    return lib;
}
}  // namespace

// Each function finds its counterpart once and calls it.
#define XLSX_FORWARD(...) LAZY_FORWARD(library(), __VA_ARGS__)

XLSX_FORWARD(lxw_workbook*, workbook_new, (const char* filename), (filename))
XLSX_FORWARD(lxw_worksheet*, workbook_add_worksheet,
             (lxw_workbook * workbook, const char* sheetname), (workbook, sheetname))
XLSX_FORWARD(lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))
XLSX_FORWARD(lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
XLSX_FORWARD(lxw_error, worksheet_write_number,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, double number,
              lxw_format* format),
             (worksheet, row, col, number, format))
XLSX_FORWARD(lxw_error, worksheet_write_string,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, const char* string,
              lxw_format* format),
             (worksheet, row, col, string, format))
XLSX_FORWARD(lxw_error, worksheet_set_column,
             (lxw_worksheet * worksheet, lxw_col_t first_col, lxw_col_t last_col, double width,
              lxw_format* format),
             (worksheet, first_col, last_col, width, format))
XLSX_FORWARD(void, format_set_font_size, (lxw_format * format, double size), (format, size))
XLSX_FORWARD(void, format_set_bold, (lxw_format * format), (format))
XLSX_FORWARD(char*, lxw_strerror, (lxw_error error_num), (error_num))
XLSX_FORWARD(void, format_set_num_format, (lxw_format * format, const char* num_format),
             (format, num_format))
XLSX_FORWARD(lxw_error, worksheet_write_datetime,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime,
              lxw_format* format),
             (worksheet, row, col, datetime, format))
XLSX_FORWARD(void, worksheet_freeze_panes,
             (lxw_worksheet * worksheet, lxw_row_t row, lxw_col_t col), (worksheet, row, col))
XLSX_FORWARD(lxw_error, worksheet_autofilter,
             (lxw_worksheet * worksheet, lxw_row_t first_row, lxw_col_t first_col,
              lxw_row_t last_row, lxw_col_t last_col),
             (worksheet, first_row, first_col, last_row, last_col))
