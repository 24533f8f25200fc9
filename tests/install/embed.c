/* Another program embedding Norvane through its installed C interface: sets the document's
 * type and name, reads them back and asks for the help page, which the installed library finds
 * in its own install. */
#include <norvane/c_api.h>
#include <stdio.h>

int main(void) {
  NorvaneTavrel* t = norvane_tavrel_create();
  if (t == NULL) return 1;
  norvane_tavrel_set_doctype(t, 200);
  norvane_tavrel_set_docname(t, "Budget 2027.xml");
  const int help = norvane_tavrel_xmlhelp(t);
  printf("doctype %d\ndocname %s\nhelp %d\nerror [%s]\n", norvane_tavrel_get_doctype(t),
         norvane_tavrel_get_docname(t), help, norvane_last_error());
  norvane_tavrel_destroy(t);
  return 0;
}
