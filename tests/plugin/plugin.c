/* A plug-in of some host that happens to define data of the same names as
   the library's blocks. Loaded with RTLD_GLOBAL before the library, its data
   must stay as the host left it while the models run. */
float param[80];
unsigned char run_[65536];
