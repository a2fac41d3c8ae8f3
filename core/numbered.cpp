// The numbered-set interface: pdfset, structm, structp and their companions,
// set numbers resolved through the set index.
