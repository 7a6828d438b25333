^XA
^FX Field blocks: justification, line breaks, hanging indent^FS
^PW600^LL500
^CF0,30
^FO20,20^FB560,2,0,L^FDLeft justified text in a field block that wraps onto two lines^FS
^FO20,110^FB560,1,0,C^FDCentred^FS
^FO20,160^FB560,1,0,R^FDRight^FS
^FO20,210^FB560,3,5,J^FDJustified text spreads its words from one margin to the other except on its last line^FS
^FO20,340^FB560,3,0,L,40^FDFirst line\&second line indented\&third^FS
^FT20,490^FB560,2^FDTypeset block: baseline of its last line^FS
^XZ
