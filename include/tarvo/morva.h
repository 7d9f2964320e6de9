/* tarvo: public interface of the morva forest gap model.

   Individual trees on a grid of square plots (up to 10 x 10), one year per
   step: a stochastic monthly weather generator, a layered soil water balance,
   a leaf-layer light profile, and tree regeneration, growth and mortality.

   Arrays are indexed from 1 in the model's own terms and stored with the
   first index varying fastest, so the model's element (k, i, j) is the C
   element [j - 1][i - 1][k - 1]. Plot (i, j) is row i, column j. Every
   function argument is passed by reference; a logical result is an int32_t
   that is 1 for true and 0 for false. */
#ifndef TARVO_MORVA_H
#define TARVO_MORVA_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Run control. */
struct tarvo_morva_run {
  int32_t igrid;   /* light mode: 1 shading among plots, 0 enlarged independent plots, else as read */
  int32_t nrow;    /* plot rows */
  int32_t ncol;    /* plot columns */
  int32_t nspec;   /* species */
  int32_t nyear;   /* years to simulate */
  int32_t iyear;   /* current year: 0 during initialisation, then 1 to nyear */
  int32_t iprint;  /* stand report interval, years */
  int32_t itrace;  /* tracer interval, years */
  int32_t maxtr;   /* most trees one plot may hold */
  int32_t nsoil;   /* soil types */
  int32_t nrise;   /* light layers the direct beam rises while crossing one plot */
  int32_t iseed1;  /* weather stream seed */
  int32_t iseed2;  /* recruitment stream seed */
  int32_t iseed3;  /* mortality stream seed */
};

/* Site, climate and soils. (l, k) is layer l of soil type k. */
struct tarvo_morva_site {
  float plotin;   /* plot size as read, m2 */
  float parea;    /* plot area used by the model, m2 */
  float xk;       /* light extinction coefficient */
  float sunang;   /* elevation angle of the direct beam, radians */
  float fbeam;    /* weight of direct-beam light */
  float fdiff;    /* weight of diffuse light */
  float finflow;  /* fraction of each month's precipitation received again as extra water */
  float ct;       /* Jensen-Haise temperature coefficient */
  float tx;       /* Jensen-Haise temperature intercept, deg C */
  float dstart;   /* first day of this year's growing season */
  float dend;     /* last day of this year's growing season */
  float seaslen;  /* growing-season length, days */
  float tmean[12];   /* mean monthly temperature, deg C */
  float tsd[12];     /* standard deviation of monthly temperature */
  float pmean[12];   /* mean monthly precipitation, cm */
  float psd[12];     /* standard deviation of monthly precipitation */
  float prate[12];   /* gamma rate of monthly precipitation */
  int32_t pshape[12];  /* gamma order of monthly precipitation */
  float rad[12];     /* mean daily solar radiation, langleys per day */
  float tmon[12];    /* this year's monthly temperatures */
  float pmon[12];    /* this year's monthly precipitation, cm */
  float pxtra[12];   /* this year's monthly extra water, cm */
  float fnit[3];     /* nitrogen response of nitrogen classes 1 to 3 */
  int32_t nlay[9];   /* layers of each soil type */
  float avn[9];      /* nitrogen availability of each soil type, per plot */
  float thick[9][10];    /* (l, k) layer thickness, cm */
  float fc[9][10];       /* (l, k) field capacity, cm of water */
  float wp[9][10];       /* (l, k) wilting point, cm of water */
  float fc75[9][10];     /* (l, k) three quarters of the field capacity */
  float rootf[9][10];    /* (l, k) fraction of tree roots in the layer */
  float rootf20[9][10];  /* (l, k) fraction of seedling roots in the layer */
};

/* Per plot: (i, j), (s, i, j), (l, i, j), (m, i, j), (h, i, j). */
struct tarvo_morva_plots {
  int32_t ntree[10][10];    /* trees on the plot, in slots 1 to ntree */
  int32_t isoil[10][10];    /* soil type */
  int32_t itop[10][10];     /* highest light layer occupied (at least 2) */
  float bioms[10][10];      /* woody biomass, kg */
  float basp[10][10][20];   /* basal area of species s, m2 */
  float sw[10][10][10];     /* water in soil layer l, cm */
  float flai[10][10][12];   /* leaf-area index in month m */
  float fla[10][10][85];    /* leaf-area index held in light layer h */
  float al[10][10][86];     /* fraction of full light at the bottom of layer h */
};

/* Per tree: (k, i, j) is slot k of plot (i, j). */
struct tarvo_morva_trees {
  int32_t ispec[10][10][200];  /* species */
  float dbh[10][10][200];      /* diameter at breast height, cm */
  int32_t icb[10][10][200];    /* crown-base light layer */
  int32_t nogro[10][10][200];  /* consecutive years of poor growth */
};

/* Per species s; (e, s) for the two-element members. */
struct tarvo_morva_spp {
  char scode[20][4];    /* species code (stand report row label) */
  float agemx[20];      /* maximum age, years */
  float dbhmx[20];      /* maximum diameter, cm */
  float hb1[20];        /* height asymptote, m */
  float hb2[20];        /* height rate coefficient, per cm */
  float hb3[20];        /* height shape exponent */
  float grate[20];      /* growth-rate constant */
  int32_t iform[20];    /* leaf-form group 0 to 9 */
  float ddmin[20];      /* minimum yearly degree-days */
  float ddmax[20];      /* maximum yearly degree-days */
  float fdd[20];        /* this year's degree-day response */
  int32_t ilite[20];    /* shade-tolerance class 1 to 5 */
  int32_t idrt[20];     /* drought-tolerance class */
  int32_t initr[20];    /* nitrogen class 1 to 3, 0 when not limited */
  float regw[20];       /* seedling input weight */
  int32_t nsprt[20];    /* sprouts per dead tree */
  float sprtmx[20];     /* largest diameter that sprouts, cm */
  float fdrt[20][2];    /* drought response: 1 seedlings, 2 trees */
  int32_t ndead[20][2]; /* sprouting deaths this year: 1 by age, 2 by poor growth */
};

TARVO_API extern struct tarvo_morva_run run_;
TARVO_API extern struct tarvo_morva_site site_;
TARVO_API extern struct tarvo_morva_plots plots_;
TARVO_API extern struct tarvo_morva_trees trees_;
TARVO_API extern struct tarvo_morva_spp spp_;

/* Entry point: reads m_control_inp.txt, m_site_inp.txt and m_species_inp.txt,
   runs every year and writes m_print_out.txt and m_tracer_out.txt. A bad
   input, or a result file that cannot be written, is reported on standard
   error and ends the process with exit status 2. */
TARVO_API void morva_(void);
/* Reads the site and species files and initialises every block (year 0). */
TARVO_API void initl_(void);

/* Replicates (an addition of this library, not one of the model's names):
   with seed s > 0, every later call of morva_ or initl_ restarts the three
   random streams from -s instead of -1, so each seed gives its own forest and
   seed 1 the model's own. 0 (or a negative seed) restores the fixed restart
   from -1. The seed stays set for the life of the process. */
TARVO_API void tarvo_morva_seed(int32_t seed);

/* Random streams. Each updates the seed it is given; a seed <= 0 restarts
   the stream. ran1_ is the weather stream, ran2_ recruitment, ran3_ mortality. */
TARVO_API float ran1_(int32_t* seed);
TARVO_API float ran2_(int32_t* seed);
TARVO_API float ran3_(int32_t* seed);
/* Standard normal deviates of the weather and the recruitment stream. */
TARVO_API float gauss1_(int32_t* seed);
TARVO_API float gauss2_(int32_t* seed);
/* Gamma deviate of integer order and rate 1 from the weather stream. */
TARVO_API float gamma_(int32_t* order, int32_t* seed);

/* Weather. */
TARVO_API float tline_(int32_t* month1, float* temperature1, int32_t* month2, float* temperature2,
                       float* threshold);
TARVO_API float degdf_(float* ddmin, float* ddmax, float* degree_days);
TARVO_API void weathr_(void);

/* Soil water and drought. */
TARVO_API void solwat_(int32_t* i, int32_t* j);
TARVO_API float drtf_(int32_t* drought_class, float* dry_fraction);

/* Tree equations and stand bookkeeping. */
TARVO_API float height_(float* dbh, float* hb1, float* hb2, float* hb3);
TARVO_API float aleaf_(float* dbh, float* height, float* crown_base, int32_t* leaf_form);
TARVO_API float wood_(float* dbh, int32_t* leaf_form);
TARVO_API float dinco_(float* grate, float* leaf_area, float* dbh, float* height, float* dbhmx,
                       float* hb1, float* hb2, float* hb3);
TARVO_API float alf_(int32_t* shade_class, float* light);
TARVO_API float fertf_(int32_t* nitrogen_class, float* supply_ratio);
TARVO_API void books_(int32_t* i, int32_t* j);

/* Mortality, growth and recruitment. */
TARVO_API int32_t amort_(float* agemx, int32_t* seed);
TARVO_API int32_t smort_(int32_t* nogro, int32_t* seed);
TARVO_API void mortal_(int32_t* i, int32_t* j);
TARVO_API void grow_(int32_t* i, int32_t* j);
TARVO_API void regen_(int32_t* i, int32_t* j);

/* Light among plots and the reports. */
TARVO_API void grid_(void);
TARVO_API float dla_(int32_t* i, int32_t* j, int32_t* layer, int32_t* band, int32_t* direction);
TARVO_API void printing_(void);
/* One stand report. `labels` holds nspec five-character pieces "CODE,";
   `classes` holds ten diameter classes per species, species by species; all
   counts are passed as reals. `labels_length` is the length of `labels`. */
TARVO_API void mprint_(int32_t* nspec, char* labels, int32_t* iyear, float* area_ha, float* count,
                       float* classes, float* all_classes, float* relative_density,
                       float* basal_area, float* relative_basal_area, float* importance,
                       float* frequency, float* density, float* density10, float* basal_area_ha,
                       float* mean_dbh, float* sd_dbh, float* biomass, float* lai,
                       float* canopy_height, tarvo_text_length labels_length);
/* One tracer line; `species_basal_area` holds nspec values. */
TARVO_API void mtracer_(int32_t* nspec, int32_t* iyear, float* density, float* mean_biomass,
                        float* sd_biomass, float* basal_area, float* lai, float* canopy_height,
                        float* species_basal_area);

TARVO_END_DECLS

#endif
