/* A C interface to the Tavrel automation entry, for callers in other languages.
 *
 * One NorvaneTavrel per caller; all of them share the dialog and the rest of the context of the
 * thread that made them (see tavrel.h), so call them from one thread. Texts are UTF-8. The methods
 * return 1 for True and 0 for False, as the C++ methods return them, or -1 for a failure: an office
 * program refused a call or none could be reached (norvane_last_error() then says why). No function
 * lets a C++ exception escape.
 *
 *   NorvaneTavrel* t = norvane_tavrel_create();
 *   norvane_tavrel_set_doctype(t, 100);
 *   norvane_tavrel_xmlopen(t);          // shows the dialog, returns 0 when it has closed
 *   norvane_tavrel_destroy(t);
 *
 * Installed as <norvane/c_api.h> with libnorvane.so: `pkg-config --cflags --libs norvane`.
 */
#ifndef NORVANE_AUTOMATION_C_API_H
#define NORVANE_AUTOMATION_C_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NorvaneTavrel NorvaneTavrel;

/* A new object with DocType 0 and an empty DocName; NULL when out of memory. */
NorvaneTavrel* norvane_tavrel_create(void);
/* Frees the object; NULL is ignored. */
void norvane_tavrel_destroy(NorvaneTavrel* t);

/* DocType: the document-type code (0, 100, 200, 300, 400). */
int16_t norvane_tavrel_get_doctype(const NorvaneTavrel* t);
void norvane_tavrel_set_doctype(NorvaneTavrel* t, int16_t doc_type);
/* DocName: the returned text stays valid until the next set or the destroy; NULL sets "". */
const char* norvane_tavrel_get_docname(const NorvaneTavrel* t);
void norvane_tavrel_set_docname(NorvaneTavrel* t, const char* doc_name);

/* The methods: 1 True, 0 False, -1 a failure. XMLSaveAs of a workbook (DocType 200) or a
 * presentation (300) saves from the spreadsheet or presentation program of the office the
 * library reaches, as XMLSaveAs of a word-processor document (100) uses its word processor. */
int norvane_tavrel_xmlnew(NorvaneTavrel* t);
int norvane_tavrel_xmlopen(NorvaneTavrel* t);
int norvane_tavrel_xmlclose(NorvaneTavrel* t);
int norvane_tavrel_wordclose(NorvaneTavrel* t);
int norvane_tavrel_xmlsave(NorvaneTavrel* t);
int norvane_tavrel_xmlsaveas(NorvaneTavrel* t);
int norvane_tavrel_xmlhelp(NorvaneTavrel* t);
int norvane_tavrel_xmlabout(NorvaneTavrel* t);

/* Text of this thread's last failure (-1 result); "" when there was none. */
const char* norvane_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
