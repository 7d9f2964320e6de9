/* tarvo: public interface of the forest succession model.

   The model follows a mixed stand of up to four tree species. Each species is
   one mean tree (diameter at breast height, height, age) standing for a number
   of stems; the trees compete for light and space, age, die and are
   replenished at regular regeneration events. `forsucc` reads
   "forsucc_inp.txt" from the working directory, runs every run of its run set
   and writes "forsucc_out.txt" (time series) and "forsucc_dex.txt" (statistics
   of each run). Its real parameters live in slots 0 to 62 of the shared
   `param` table (tarvo/core.h).

   The equation and statistics functions compute single terms of the model for
   a host: single-precision arguments by value, evaluated in double precision,
   single-precision result. */
#ifndef TARVO_FORSUCC_H
#define TARVO_FORSUCC_H

#include "tarvo/common.h"

TARVO_BEGIN_DECLS

/* Runs the forest succession model. Returns 0 when "forsucc_dex.txt" closed
   properly and 1 after an input or output error, which is reported on
   standard error; a rejected input leaves every result file and `param` as
   they were, and a result file that cannot be written leaves the earlier
   results of both files. */
TARVO_API int32_t forsucc(void);

/* Height (cm) of a mean tree of diameter d (cm) on the height curve with
   coefficients b2 and b3: 137 + b2 d - b3 d^2. */
TARVO_API float height_dbh(float b2, float b3, float d);
/* Basal area of n stems of diameter d: (pi/4 to four places) d^2 n. */
TARVO_API float basal(float d, float n);
/* Light response m (1 - exp(-k (l - c))) to the available light l, with
   asymptote m, coefficient k and compensation point c. */
TARVO_API float res_light(float m, float k, float c, float l);
/* Parabolic temperature response to t between lo and hi, 1 at the midpoint;
   0 when lo equals hi. */
TARVO_API float res_temp(float t, float lo, float hi);
/* Denominator of the diameter increment: 274 + 3 b2 d - 4 b3 d^2. */
TARVO_API float dh_deno(float b2, float b3, float d);
/* Mortality rate at age a: 1 - (1 - pm)^a, plus 1 - (1 - ps)^a when the
   diameter increment rate g is below gmin. */
TARVO_API float mort_rate(float g, float ps, float gmin, float pm, float a);

/* Run statistics, updated after every step with the new value v. */
/* Running maximum: v when v >= m, else m. */
TARVO_API float end_max(float v, float m);
/* Running minimum: v when m >= v, else m. */
TARVO_API float end_min(float v, float m);
/* Time-weighted mean of the average a over the elapsed time t and the new
   value v over the time step dt: dt (t a / dt + v) / (dt + t). */
TARVO_API float end_avg(float v, float a, float dt, float t);
/* Time-weighted mean square of the deviations from the running average a
   (already updated with v): dt (t q / dt + (v - a)^2) / (dt + t). */
TARVO_API float end_rms(float v, float q, float a, float dt, float t);

TARVO_END_DECLS

#endif
