// ravlo-ocr: the OCR engine's own command line.
#include "Ocr/job.h"

int main(int argc, char** argv) { return ocr_main(argc, argv) == 0 ? 0 : 1; }
