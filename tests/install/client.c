/* A client of the installed XFIXES library: it prints the extension's wire
 * name from the exported extension record and takes the address of a request
 * function, so building and running it proves that the installed header, the
 * link flags and the exported symbols fit together.  It sends nothing: the
 * installed core is a stand-in without a display connection. */
#include <stdio.h>
#include <wyr/xfixes.h>

int main(void) {
    /* volatile keeps the reference to the function through to the linker. */
    void (*volatile query_version)(void) = (void (*)(void))wyr_xfixes_query_version;
    if (query_version == NULL) {
        fputs("wyr_xfixes_query_version did not resolve\n", stderr);
        return 1;
    }
    puts(wyr_xfixes_id.name);
    return 0;
}
