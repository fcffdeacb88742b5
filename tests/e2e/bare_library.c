/* A shared object that defines none of the functions a library's users look for: under a
   library's name, it stands for an installed library too old or too broken to serve. */
int cda_bare_library_marker;
