// The spreadsheet's command agents: 138 command ids, each with trigger phrases (Spanish, with
// and without accents, then English, then French) and a Spanish description that the macro
// editor shows beside a step. The registry scores phrases and keeps the earlier row on a tie, so
// the order below is part of the behaviour.
#include "command_agents.hpp"

#include "assistant_callbacks.hpp"
#include "cell_grid.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Phrases within a row are separated by commas, so a phrase cannot contain one. Accented letters
// are UTF-8 bytes written as hex escapes, and a literal is closed after an escape when the next
// letter is a to f: in "gr\xC3\xA1" "fico" the f would otherwise be read as part of the escape.
// Several phrases occur in two rows, such as "what if" in data.goalseek and data.datatable, or
// "solver" in data.goalseek and data.solver, so moving a row can change which command such a
// request runs. The first field goes to dispatch as it stands.
const AgentRow kAgentRows[] = {
    {"fmt.currency", "moneda,divisa,formato de moneda,formato moneda,currency,money,dollar,$,monnaie,devise",
     "Dar formato de moneda a la selecci\xC3\xB3n"},
    {"fmt.percent", "porcentaje,por ciento,formato de porcentaje,percent,percentage,%,pourcentage",
     "Dar formato de porcentaje a la selecci\xC3\xB3n"},
    {"fmt.number",
     "numero,n\xC3\xBAmero,decimales,formato numerico,formato num\xC3\xA9rico,number,decimal,number format,nombre",
     "Formato num\xC3\xA9rico con decimales"},
    {"fmt.thousands",
     "miles,separador de miles,separador miles,formato de miles,thousands,thousands separator,comma style,"
     "milliers,s\xC3\xA9parateur de milliers",
     "Formato con separador de miles"},
    {"fmt.general",
     "formato general,general,quitar formato de numero,quitar formato de n\xC3\xBAmero,general format,"
     "clear number format,format g\xC3\xA9n\xC3\xA9ral",
     "Formato general, sin formato num\xC3\xA9rico"},
    {"fmt.colorscale",
     "escala de color,escala de colores,escala color,mapa de calor,color scale,heat map,heatmap,"
     "\xC3\xA9" "chelle de couleurs",
     "Aplicar una escala de color a la selecci\xC3\xB3n"},
    {"fmt.databar",
     "barra de datos,barras de datos,barras de progreso,data bar,data bars,progress bars,barres de donn\xC3\xA9" "es",
     "Aplicar barras de datos a la selecci\xC3\xB3n"},
    {"format.cf",
     "formato condicional,reglas de formato,resaltar celdas,barra de datos,conditional formatting,conditional format,"
     "highlight cells,mise en forme conditionnelle",
     "Formato condicional de la selecci\xC3\xB3n"},
    {"data.validation",
     "validacion de datos,validaci\xC3\xB3n de datos,validar datos,lista desplegable,restringir valores,"
     "data validation,validate data,dropdown list,validation des donn\xC3\xA9" "es",
     "Validaci\xC3\xB3n de datos de la selecci\xC3\xB3n"},
    {"nav.goto", "ir a,ir a celda,saltar a,go to,goto,jump to,navegar,aller a,aller \xC3\xA0",
     "Ir a una celda (referencia A1)"},
    {"name.define",
     "definir nombre,nombrar rango,asignar nombre,crear nombre,define name,name range,named range,"
     "d\xC3\xA9" "finir un nom,nommer",
     "Definir un nombre para la selecci\xC3\xB3n"},
    {"name.goto", "ir a nombre,ir al nombre,saltar a nombre,go to name,jump to name,aller au nom",
     "Ir a un nombre definido"},
    {"name.manager",
     "administrador de nombres,gestor de nombres,nombres definidos,name manager,manage names,defined names,"
     "gestionnaire de noms",
     "Administrar los nombres definidos"},
    {"format.cells",
     "formato de celdas,formato de celda,formatear celdas,format cells,cell format,format de cellule,"
     "format des cellules",
     "Abrir el formato de celdas"},
    {"format.custom",
     "formato personalizado,codigo de formato,c\xC3\xB3" "digo de formato,formato propio,custom format,"
     "custom number format,format code,format personnalis\xC3\xA9",
     "Aplicar un formato de n\xC3\xBAmero personalizado"},
    {"format.rotation",
     "orientacion del texto,orientaci\xC3\xB3n del texto,girar texto,rotar texto,texto vertical,text orientation,"
     "rotate text,orientation du texte",
     "Cambiar la orientaci\xC3\xB3n del texto"},
    {"page.printtitles",
     "imprimir titulos,imprimir t\xC3\xADtulos,repetir filas,titulos de impresion,t\xC3\xADtulos de impresi\xC3\xB3n,"
     "print titles,repeat rows,titres \xC3\xA0 imprimer",
     "Repetir filas o columnas como t\xC3\xADtulos al imprimir"},
    {"data.goalseek",
     "buscar objetivo,analisis y si,an\xC3\xA1lisis y si,resolver para,solver,goal seek,what if,seek goal,"
     "valeur cible,recherche de valeur cible",
     "Buscar objetivo: ajustar una celda para que una f\xC3\xB3rmula alcance un valor"},
    {"data.consolidate",
     "consolidar,consolidar datos,combinar rangos,consolidate,consolidate data,combine ranges,consolider",
     "Consolidar datos de varios rangos"},
    {"font.bold", "negrita,negritas,poner en negrita,texto en negrita,bold,make bold,bold text,gras,en gras",
     "Poner la selecci\xC3\xB3n en negrita"},
    {"font.italic",
     "cursiva,italica,it\xC3\xA1lica,poner en cursiva,italic,italics,make italic,italique",
     "Poner la selecci\xC3\xB3n en cursiva"},
    {"font.under", "subrayado,subrayar,subraya,underline,underlined,souligner,soulign\xC3\xA9",
     "Subrayar la selecci\xC3\xB3n"},
    {"font.color",
     "color de fuente,color de letra,color del texto,color de texto,font color,text color,couleur de police,"
     "couleur du texte",
     "Cambiar el color de la fuente"},
    {"font.fill",
     "color de relleno,relleno,sombreado,rellenar celda,fill color,background color,cell fill,"
     "couleur de remplissage",
     "Cambiar el color de relleno de la selecci\xC3\xB3n"},
    {"al.left",
     "alinear a la izquierda,alinear izquierda,izquierda,align left,left align,left,aligner \xC3\xA0 gauche,"
     "\xC3\xA0 gauche",
     "Alinear a la izquierda"},
    {"al.center", "centrar,centrado,alinear al centro,centro,center,align center,centre,centrer",
     "Centrar el contenido de la selecci\xC3\xB3n"},
    {"al.right",
     "alinear a la derecha,alinear derecha,derecha,align right,right align,right,aligner \xC3\xA0 droite,"
     "\xC3\xA0 droite",
     "Alinear a la derecha"},
    {"edit.brush",
     "copiar formato,brocha,pincel,copiar estilo,format painter,copy format,paint format,"
     "reproduire la mise en forme",
     "Copiar el formato con la brocha"},
    {"edit.undo", "deshacer,deshaz,undo,annuler,revertir,retroceder", "Deshacer el \xC3\xBAltimo cambio"},
    {"edit.redo", "rehacer,rehaz,repetir accion,repetir acci\xC3\xB3n,redo,redo last,r\xC3\xA9tablir,refaire",
     "Rehacer el \xC3\xBAltimo cambio deshecho"},
    {"edit.replace",
     "buscar y reemplazar,reemplazar,sustituir,cambiar texto,find and replace,replace,search and replace,"
     "rechercher et remplacer,remplacer",
     "Buscar y reemplazar texto"},
    {"edit.copy", "copiar,copia,copy,copier", "Copiar la selecci\xC3\xB3n"},
    {"edit.paste", "pegar,pega,pegar aqui,pegar aqu\xC3\xAD,paste,paste here,coller", "Pegar el portapapeles"},
    {"edit.clear",
     "borrar,borrar contenido,limpiar celdas,vaciar celdas,clear,clear contents,delete contents,effacer",
     "Borrar el contenido de la selecci\xC3\xB3n"},
    {"ins.chart.col",
     "grafico de columnas,gr\xC3\xA1" "fico de columnas,columnas,column chart,graphique colonnes,histogramme",
     "Insertar un gr\xC3\xA1" "fico de columnas"},
    {"ins.chart.bar",
     "grafico de barras,gr\xC3\xA1" "fico de barras,barras horizontales,bar chart,horizontal bars,"
     "graphique \xC3\xA0 barres,diagramme en barres",
     "Insertar un gr\xC3\xA1" "fico de barras"},
    {"ins.chart.line",
     "grafico de lineas,gr\xC3\xA1" "fico de l\xC3\xADneas,lineas,l\xC3\xADneas,line chart,trend line,"
     "graphique lin\xC3\xA9" "aire,courbe",
     "Insertar un gr\xC3\xA1" "fico de l\xC3\xADneas"},
    {"ins.chart.area",
     "grafico de area,gr\xC3\xA1" "fico de \xC3\xA1rea,grafico de areas,area chart,area graph,graphique en aires",
     "Insertar un gr\xC3\xA1" "fico de \xC3\xA1reas"},
    {"ins.chart.scatter",
     "grafico de dispersion,gr\xC3\xA1" "fico de dispersi\xC3\xB3n,dispersion,dispersi\xC3\xB3n,scatter,"
     "scatter chart,xy chart,nuage de points",
     "Insertar un gr\xC3\xA1" "fico de dispersi\xC3\xB3n"},
    {"ins.chart.pie",
     "grafico circular,gr\xC3\xA1" "fico circular,grafico de pastel,gr\xC3\xA1" "fico de pastel,pastel,torta,"
     "pie chart,pie,camembert,graphique en secteurs",
     "Insertar un gr\xC3\xA1" "fico circular"},
    {"ins.chart.doughnut",
     "grafico de anillo,gr\xC3\xA1" "fico de anillo,anillo,dona,doughnut,doughnut chart,donut chart,"
     "graphique en anneau,anneau",
     "Insertar un gr\xC3\xA1" "fico de anillo"},
    {"ins.chart.bubble",
     "grafico de burbujas,gr\xC3\xA1" "fico de burbujas,burbujas,bubble chart,bubbles,graphique \xC3\xA0 bulles,bulles",
     "Insertar un gr\xC3\xA1" "fico de burbujas"},
    {"ins.chart.radar",
     "grafico radial,gr\xC3\xA1" "fico radial,grafico de radar,gr\xC3\xA1" "fico de radar,radar,radar chart,"
     "spider chart,graphique en radar",
     "Insertar un gr\xC3\xA1" "fico radial"},
    {"ins.chart",
     "grafico,gr\xC3\xA1" "fico,insertar grafico,insertar gr\xC3\xA1" "fico,crear grafico,chart,insert chart,"
     "graphique,ins\xC3\xA9rer graphique",
     "Insertar un gr\xC3\xA1" "fico de la selecci\xC3\xB3n"},
    {"ins.chart.customize",
     "personalizar grafico,personalizar gr\xC3\xA1" "fico,tipo de grafico,tipo de gr\xC3\xA1" "fico,"
     "titulo del grafico,t\xC3\xADtulo del gr\xC3\xA1" "fico,customize chart,chart type,chart title,"
     "personnaliser le graphique",
     "Cambiar el tipo y el t\xC3\xADtulo del gr\xC3\xA1" "fico"},
    {"ins.chart.data",
     "datos del grafico,datos del gr\xC3\xA1" "fico,rango del grafico,rango del gr\xC3\xA1" "fico,seleccionar datos,"
     "select data,chart data,chart range,donn\xC3\xA9" "es du graphique",
     "Cambiar el rango de datos del gr\xC3\xA1" "fico"},
    {"ins.image",
     "insertar imagen,imagen,insertar foto,foto,insert picture,picture,insert image,image,"
     "ins\xC3\xA9rer une image",
     "Insertar una imagen"},
    {"ins.shapes", "formas,insertar forma,insertar formas,figuras,shapes,insert shape,formes,ins\xC3\xA9rer une forme",
     "Insertar una forma"},
    {"ins.link",
     "hipervinculo,hiperv\xC3\xADnculo,vinculo,v\xC3\xADnculo,enlace,insertar enlace,hyperlink,link,insert link,"
     "lien hypertexte,lien",
     "Insertar un hiperv\xC3\xADnculo en la celda activa"},
    {"cells.autofitcol",
     "autoajustar columnas,autoajustar,ajustar ancho,ajustar columnas,autofit,autofit columns,fit column width,"
     "ajustement automatique",
     "Autoajustar el ancho de las columnas"},
    {"cells.colwidth",
     "ancho de columna,ancho columna,cambiar ancho,column width,set column width,largeur de colonne",
     "Cambiar el ancho de la columna"},
    {"dat.filter",
     "filtro,filtrar,autofiltro,filtro automatico,filtro autom\xC3\xA1tico,filter,autofilter,filtre,filtrer",
     "Activar o quitar el autofiltro"},
    {"view.freeze",
     "inmovilizar,inmovilizar paneles,congelar,congelar paneles,freeze,freeze panes,figer,figer les volets",
     "Inmovilizar paneles en la celda activa"},
    {"view.freeze.row",
     "inmovilizar fila superior,congelar fila superior,fijar encabezado,freeze top row,freeze header,"
     "figer la ligne sup\xC3\xA9rieure",
     "Inmovilizar la fila superior"},
    {"view.freeze.col",
     "inmovilizar primera columna,congelar primera columna,fijar primera columna,freeze first column,"
     "freeze column,figer la premi\xC3\xA8re colonne",
     "Inmovilizar la primera columna"},
    {"view.unfreeze",
     "movilizar,movilizar paneles,descongelar,descongelar paneles,quitar inmovilizacion,quitar inmovilizaci\xC3\xB3n,"
     "unfreeze,unfreeze panes,lib\xC3\xA9rer les volets",
     "Movilizar los paneles"},
    {"view.statusbar",
     "barra de estado,mostrar barra de estado,ocultar barra de estado,status bar,toggle status bar,"
     "barre d'\xC3\xA9tat",
     "Mostrar u ocultar la barra de estado"},
    {"view.valuehighlight",
     "resaltar valores,resaltado de valores,destacar valores,value highlight,highlight values,show values,"
     "surbrillance des valeurs",
     "Resaltar las celdas que tienen valores"},
    {"pivot.refresh",
     "actualizar tabla dinamica,actualizar tabla din\xC3\xA1mica,refrescar tabla dinamica,refrescar pivot,"
     "refresh pivot,refresh pivot table,update pivot,actualiser le tableau crois\xC3\xA9",
     "Actualizar la tabla din\xC3\xA1mica"},
    {"fx.createnamesform",
     "crear nombres desde seleccion,crear nombres desde selecci\xC3\xB3n,nombres desde seleccion,"
     "nombres desde selecci\xC3\xB3n,create names from selection,create from selection,cr\xC3\xA9" "er des noms",
     "Crear nombres a partir de la selecci\xC3\xB3n"},
    {"font.superscript", "superindice,super\xC3\xADndice,exponente,superscript,exposant",
     "Poner la selecci\xC3\xB3n como super\xC3\xADndice"},
    {"font.subscript", "subindice,sub\xC3\xADndice,subscript,indice,indice inf\xC3\xA9rieur",
     "Poner la selecci\xC3\xB3n como sub\xC3\xADndice"},
    {"review.protectsheet",
     "proteger hoja,proteger,bloquear hoja,desproteger,protect sheet,protect,lock sheet,prot\xC3\xA9ger la feuille",
     "Proteger o desproteger la hoja activa"},
    {"review.spelling",
     "ortografia,ortograf\xC3\xAD" "a,revisar ortografia,revisar ortograf\xC3\xAD" "a,corrector,spelling,spell check,"
     "spellcheck,orthographe",
     "Revisar la ortograf\xC3\xAD" "a de la hoja"},
    {"review.thesaurus",
     "sinonimos,sin\xC3\xB3nimos,tesauro,diccionario de sinonimos,thesaurus,synonyms,synonymes",
     "Buscar sin\xC3\xB3nimos de la palabra de la celda"},
    {"review.recordchanges",
     "control de cambios,registrar cambios,seguimiento de cambios,track changes,record changes,"
     "suivi des modifications",
     "Activar o desactivar el control de cambios"},
    {"review.acceptchanges",
     "aceptar cambios,rechazar cambios,revisar cambios,accept changes,reject changes,review changes,"
     "accepter les modifications",
     "Aceptar o rechazar los cambios registrados"},
    {"review.compare",
     "comparar libros,comparar,comparar archivos,compare,compare workbooks,compare files,comparer",
     "Comparar la hoja con otro libro"},
    {"review.merge", "combinar libros,fusionar libros,fusionar,merge workbooks,merge,fusionner",
     "Combinar la hoja con otro libro"},
    {"ins.wordart",
     "wordart,texto artistico,texto art\xC3\xADstico,letras decorativas,word art,decorative text,"
     "texte artistique",
     "Insertar un texto WordArt"},
    {"ins.oleobject", "objeto,insertar objeto,objeto ole,object,insert object,ole object,objet",
     "Insertar un objeto incrustado"},
    {"ins.multimedia",
     "multimedia,video,v\xC3\xAD" "deo,audio,sonido,insertar video,media,insert video,vid\xC3\xA9o",
     "Insertar audio o v\xC3\xAD" "deo"},
    {"ins.datetime",
     "fecha y hora,insertar fecha,insertar hora,fecha,hora,date and time,insert date,date,heure",
     "Insertar la fecha y la hora"},
    {"fx.dbfunc",
     "funciones de base de datos,base de datos,bdsuma,dsum,database functions,database,"
     "fonctions de base de donn\xC3\xA9" "es",
     "Insertar una funci\xC3\xB3n de base de datos"},
    {"fx.dynarray",
     "matriz dinamica,matriz din\xC3\xA1mica,matrices dinamicas,matrices din\xC3\xA1micas,dynamic array,spill,"
     "tableau dynamique",
     "Insertar una f\xC3\xB3rmula de matriz din\xC3\xA1mica"},
    {"fx.errcheck",
     "comprobar errores,comprobacion de errores,comprobaci\xC3\xB3n de errores,buscar errores,error checking,"
     "check errors,find errors,v\xC3\xA9rification des erreurs",
     "Comprobar los errores de las f\xC3\xB3rmulas"},
    {"file.properties",
     "propiedades,propiedades del documento,propiedades del libro,properties,document properties,"
     "propri\xC3\xA9t\xC3\xA9s",
     "Editar las propiedades del documento"},
    {"file.savexlsx", "guardar,guardar excel,exportar xlsx,save,save excel,export excel,enregistrer",
     "Guardar el libro de Excel (.xlsx)"},
    {"file.saveas", "guardar como,guardar con otro nombre,save as,save a copy,enregistrer sous",
     "Guardar el libro con otro nombre"},
    {"file.pdf", "pdf,exportar pdf,guardar pdf,guardar como pdf,export pdf,save as pdf,exporter en pdf",
     "Exportar la hoja a PDF"},
    {"file.print", "imprimir,impresion,impresi\xC3\xB3n,imprime,print,print sheet,imprimer", "Imprimir la hoja"},
    {"file.printpreview",
     "vista previa,vista previa de impresion,vista previa de impresi\xC3\xB3n,vista preliminar,print preview,"
     "preview,aper\xC3\xA7u avant impression",
     "Ver la vista previa de impresi\xC3\xB3n"},
    {"file.printersetup",
     "configurar impresora,impresora,ajustes de impresora,printer setup,printer,printer settings,imprimante",
     "Configurar la impresora"},
    {"file.templates", "plantillas,plantilla,nueva plantilla,templates,template,mod\xC3\xA8les,modeles",
     "Crear un libro desde una plantilla"},
    {"file.reload", "recargar,volver a cargar,recargar archivo,reload,reload file,revert file,recharger",
     "Volver a cargar el libro desde el disco"},
    {"file.html",
     "html,exportar html,guardar html,pagina web,p\xC3\xA1gina web,export html,web page,exporter en html",
     "Exportar la hoja como p\xC3\xA1gina web"},
    {"edit.selectall",
     "seleccionar todo,selecciona todo,todo,select all,select everything,tout s\xC3\xA9lectionner",
     "Seleccionar toda la hoja"},
    {"edit.autocomplete",
     "autocompletar,autocompletado,completar automaticamente,completar autom\xC3\xA1ticamente,autocomplete,"
     "auto complete,saisie semi-automatique",
     "Activar o desactivar el autocompletado"},
    {"font.doubleunder", "doble subrayado,subrayado doble,double underline,underline twice,double soulignement",
     "Subrayado doble de la selecci\xC3\xB3n"},
    {"file.openxlsx",
     "abrir,abrir archivo,abrir libro,abrir excel,open,open file,open workbook,ouvrir",
     "Abrir un libro de Excel (.xlsx)"},
    {"file.save", "guardar csv,exportar csv,save csv,export csv,enregistrer csv", "Guardar como CSV"},
    {"ai.summarize", "resumir,resumen,resume,summarize,summary,r\xC3\xA9sumer,r\xC3\xA9sum\xC3\xA9",
     "Resumir el texto de la selecci\xC3\xB3n"},
    {"ai.wordcount", "contar palabras,numero de palabras,word count,count words,compter les mots",
     "Contar palabras de la selecci\xC3\xB3n"},
    {"data.datatable",
     "tabla de datos,tabla de una variable,tabla de dos variables,data table,what if,sensitivity table,"
     "table de donn\xC3\xA9" "es",
     "Crear una tabla de datos de una o dos variables"},
    {"data.solver",
     "solver,solucionador,optimizar,optimizacion,optimizaci\xC3\xB3n,optimize,optimise,solveur",
     "Optimizar un modelo con el solver"},
    {"data.external",
     "datos externos,importar datos,datos de texto,external data,import data,import text,"
     "donn\xC3\xA9" "es externes",
     "Importar datos externos de un archivo de texto"},
    {"data.refresh",
     "actualizar,actualizar datos,refrescar,refrescar datos,refresh,refresh data,actualiser",
     "Actualizar los datos externos"},
    {"data.getdata",
     "obtener datos,obtener y transformar,consulta,consultas,get data,get and transform,query,"
     "obtenir des donn\xC3\xA9" "es",
     "Obtener y transformar datos con una consulta"},
    {"tools.macros",
     "macros,macro,ver macros,ejecutar macro,lista de macros,macros list,run macro,view macros,"
     "ex\xC3\xA9" "cuter une macro",
     "Ver y ejecutar las macros grabadas"},
    {"tools.recordmacro",
     "grabar macro,grabar,detener grabacion,detener grabaci\xC3\xB3n,record macro,stop recording,"
     "enregistrer une macro,enregistrer macro",
     "Grabar una macro o detener la grabaci\xC3\xB3n"},
    {"tools.editmacro",
     "editar macro,modificar macro,editor de macros,edit macro,macro editor,modifier la macro",
     "Editar los pasos de una macro"},
    {"view.newwindow",
     "nueva ventana,ventana nueva,abrir otra ventana,new window,open new window,nouvelle fen\xC3\xAAtre",
     "Abrir el libro en una ventana nueva"},
    {"view.arrange",
     "organizar,organizar ventanas,organizar todo,mosaico,arrange,arrange all,arrange windows,"
     "organiser les fen\xC3\xAAtres",
     "Organizar las ventanas de Kestova Calc en mosaico"},
    {"cells.optimal",
     "tama\xC3\xB1o optimo,tama\xC3\xB1o \xC3\xB3ptimo,alto optimo,altura optima,altura \xC3\xB3ptima,"
     "optimal size,optimal height,taille optimale",
     "Ajustar filas y columnas a su tama\xC3\xB1o \xC3\xB3ptimo"},
    {"sheet.movecopy",
     "mover hoja,copiar hoja,mover o copiar,move sheet,copy sheet,move or copy,d\xC3\xA9placer la feuille",
     "Mover o copiar la hoja activa"},
    {"sheet.duplicate",
     "duplicar hoja,duplicar,hoja duplicada,duplicate sheet,duplicate,clone sheet,dupliquer la feuille",
     "Duplicar la hoja activa"},
    {"data.regression",
     "regresion,regresi\xC3\xB3n,regresion lineal,regresi\xC3\xB3n lineal,tendencia,regression,"
     "linear regression,r\xC3\xA9gression",
     "Calcular una regresi\xC3\xB3n lineal de los datos"},
    {"data.rng",
     "numeros aleatorios,n\xC3\xBAmeros aleatorios,aleatorio,generar aleatorios,random numbers,random,"
     "nombres al\xC3\xA9" "atoires",
     "Generar n\xC3\xBAmeros aleatorios"},
    {"data.sampling",
     "muestreo,muestra,muestra aleatoria,sampling,sample,random sample,\xC3\xA9" "chantillonnage",
     "Tomar una muestra de los datos"},
    {"page.insbreak",
     "insertar salto de pagina,insertar salto de p\xC3\xA1gina,salto de pagina,salto de p\xC3\xA1gina,page break,"
     "insert page break,saut de page",
     "Insertar un salto de p\xC3\xA1gina en la celda activa"},
    {"page.editprintarea",
     "area de impresion,\xC3\xA1rea de impresi\xC3\xB3n,rango de impresion,editar area de impresion,print area,"
     "print range,zone d'impression",
     "Editar el \xC3\xA1rea de impresi\xC3\xB3n"},
    {"page.format",
     "configurar pagina,configurar p\xC3\xA1gina,configuracion de pagina,configuraci\xC3\xB3n de p\xC3\xA1gina,"
     "estilo de pagina,page setup,page style,mise en page",
     "Configurar la p\xC3\xA1gina"},
    {"view.pagebreakpreview",
     "vista de saltos de pagina,vista de saltos de p\xC3\xA1gina,saltos de pagina,ver saltos,page break preview,"
     "page breaks,aper\xC3\xA7u des sauts de page",
     "Ver la vista previa de saltos de p\xC3\xA1gina"},
    {"page.scaling",
     "escala de impresion,escala de impresi\xC3\xB3n,ajustar a pagina,ajustar a p\xC3\xA1gina,escalar,fit to page,"
     "scale to fit,scaling,ajuster \xC3\xA0 la page",
     "Ajustar la escala de impresi\xC3\xB3n"},
    {"review.showcomments",
     "mostrar comentarios,ocultar comentarios,comentarios,notas,show comments,hide comments,comments,"
     "afficher les commentaires",
     "Mostrar u ocultar los comentarios"},
    {"review.autospell",
     "revision automatica,revisi\xC3\xB3n autom\xC3\xA1tica,ortografia automatica,ortograf\xC3\xAD" "a autom\xC3\xA1tica,"
     "auto spell,autospell,check spelling as you type,v\xC3\xA9rification automatique",
     "Activar o desactivar la revisi\xC3\xB3n ortogr\xC3\xA1" "fica autom\xC3\xA1tica"},
    {"tools.autocorrect",
     "autocorreccion,autocorrecci\xC3\xB3n,correccion automatica,correcci\xC3\xB3n autom\xC3\xA1tica,autocorrect,"
     "autocorrect options,correction automatique",
     "Opciones de autocorrecci\xC3\xB3n"},
    {"draw.line", "dibujar linea,dibujar l\xC3\xADnea,linea,l\xC3\xADnea,draw line,line,ligne,tracer une ligne",
     "Dibujar una l\xC3\xADnea"},
    {"draw.rect",
     "rectangulo,rect\xC3\xA1ngulo,dibujar rectangulo,cuadrado,rectangle,draw rectangle,rectangle",
     "Dibujar un rect\xC3\xA1ngulo"},
    {"draw.ellipse",
     "elipse,circulo,c\xC3\xADrculo,ovalo,\xC3\xB3valo,ellipse,circle,oval,cercle", "Dibujar una elipse"},
    {"draw.basic",
     "formas basicas,formas b\xC3\xA1sicas,forma basica,triangulo,tri\xC3\xA1ngulo,basic shapes,triangle,"
     "formes de base",
     "Insertar una forma b\xC3\xA1sica"},
    {"draw.arrows", "flecha,flechas,dibujar flecha,arrow,arrows,block arrow,fl\xC3\xA8" "che",
     "Insertar una flecha de bloque"},
    {"draw.flowchart",
     "diagrama de flujo,flujo,proceso,decision,decisi\xC3\xB3n,flowchart,flow chart,organigramme",
     "Insertar una forma de diagrama de flujo"},
    {"draw.callouts",
     "llamada,llamadas,globo de texto,bocadillo,callout,callouts,speech bubble,bulle", "Insertar una llamada"},
    {"draw.stars", "estrella,estrellas,cinta,banner,star,stars,\xC3\xA9toile", "Insertar una estrella o una cinta"},
    {"draw.textbox",
     "cuadro de texto,caja de texto,insertar texto,text box,textbox,zone de texte", "Insertar un cuadro de texto"},
    {"draw.front",
     "traer al frente,traer adelante,al frente,bring to front,bring forward,front,premier plan",
     "Traer el objeto al frente"},
    {"draw.back",
     "enviar al fondo,al fondo,fondo,send to back,send backward,back,arri\xC3\xA8re-plan",
     "Enviar el objeto al fondo"},
    {"draw.forward",
     "traer hacia adelante,adelante,subir un nivel,bring forward,forward,move forward,avancer",
     "Traer el objeto un nivel hacia adelante"},
    {"draw.backward",
     "enviar hacia atras,enviar hacia atr\xC3\xA1s,atras,atr\xC3\xA1s,bajar un nivel,send backward,backward,"
     "move backward,reculer",
     "Enviar el objeto un nivel hacia atr\xC3\xA1s"},
    {"draw.group", "agrupar,agrupar objetos,grupo,group,group objects,grouper", "Agrupar los objetos"},
    {"draw.ungroup", "desagrupar,desagrupar objetos,ungroup,ungroup objects,dissocier", "Desagrupar los objetos"},
    {"draw.rotateflip",
     "girar,voltear,girar o voltear,rotate,flip,rotate or flip,faire pivoter", "Girar o voltear el objeto"},
    {"draw.rotright",
     "girar a la derecha,girar derecha,rotar derecha,rotate right,turn right,rotation \xC3\xA0 droite",
     "Girar el objeto 90 grados a la derecha"},
    {"draw.rotleft",
     "girar a la izquierda,girar izquierda,rotar izquierda,rotate left,turn left,rotation \xC3\xA0 gauche",
     "Girar el objeto 90 grados a la izquierda"},
    {"draw.flipv",
     "voltear vertical,voltear verticalmente,reflejar vertical,flip vertical,flip vertically,"
     "retourner verticalement",
     "Voltear el objeto verticalmente"},
    {"draw.fliph",
     "voltear horizontal,voltear horizontalmente,reflejar horizontal,flip horizontal,flip horizontally,"
     "retourner horizontalement",
     "Voltear el objeto horizontalmente"},
    {"format.professional",
     "hoja profesional,formato profesional,dar formato profesional,formato de impresion,formato de impresi\xC3\xB3n,"
     "formatear hoja,dale formato,formato bonito,hoja con formato,dise\xC3\xB1o profesional,tabla profesional,"
     "professional sheet,professional formatting,make it professional,format professionally,print formatting,"
     "clean formatting,polish the sheet,tidy up the sheet,feuille professionnelle,mise en forme professionnelle",
     "Dar formato profesional a la hoja (encabezado, formatos, impresi\xC3\xB3n)"},
};

// Wording placed before a command that the learn store predicted. It follows the interface
// language, unlike the fixed mark used for a registry match, so the panel shows which of the two
// routes chose the command.
const char* applied_prefix(bool spanish) { return ui_text_c(spanish, "learned_prefix"); }

}  // namespace

// The span looks directly at the static table, so it stays valid for the whole run, and its order
// is the order of registration.
std::span<const AgentRow> agent_rows() { return kAgentRows; }

// Fills the label map and, when the registry already exists, the registry too. The order of calls
// matters: run before the registry is created, this leaves the labels in place but registers no
// phrases, and run_request then has nothing to match against. Calling it again overwrites the
// labels with the same text.
void CellGrid::register_agents() {
    // The rows go in from first to last, which is what gives the earlier row its preference when
    // two score alike. Sorting them or registering them from several places would change the
    // outcome of shared phrases.
    for (const AgentRow& row : kAgentRows) register_agent_command(*this, row.command, row.phrases, row.description);
}

// Tries three routes in turn: the registry of trigger phrases, then the learn store, then a free
// question to the assistant. The first route that accepts the request ends the search. With a
// registry confidence of 0.72 the command runs at once; with 0.45 the learn store is asked, and if
// it has no prediction the text goes to start_assist. A missing registry, store or service entry
// counts as a miss of its route, so a grid without any of them still sends the question on.
void CellGrid::run_request(const std::string& request) {
    // An empty request leaves everything as it was: no lookup, no change to the panel's visibility
    // and no repaint.
    if (request.empty()) return;
    const AssistantServices& services = assistant_services();
    // Both lookups write to this one string. A registry match that is too weak may leave its id
    // here; a prediction then overwrites it, and when there is none the id stays unused because
    // the request is not marked as served.
    std::string command;
    // Shared by the two lookups as well, but judged differently: the registry needs at least 0.6,
    // the learn store anything above 0.
    double confidence = 0;
    // Set only where a command has been run. It separates the command routes, which end by showing
    // the panel, from the question route, which returns early.
    bool served = false;
    // The tests run from left to right, so the service is called only when both the registry and
    // the entry exist, and the confidence is read only after a match has filled it. The limit is
    // inclusive: 0.6 runs the command, 0.59 falls through to the learn store. Since the whole
    // condition decides, a weak match and no match at all take the same path.
    if (agents != nullptr && services.agent_resolve != nullptr &&
        services.agent_resolve(agents, request.c_str(), &command, &confidence) && confidence >= 0.6) {
        // A phrase accepted by the registry is taught to the learn store together with its
        // command, giving the store examples to predict from when the registry is less sure.
        // Teaching comes before the command runs, so it does not depend on how the command turns
        // out. Predictions are not taught back, which keeps the store from reinforcing its own
        // guesses. Nothing is saved to the file at this point.
        if (learn != nullptr && services.learn_teach_command != nullptr)
            services.learn_teach_command(learn, request.c_str(), command.c_str());
        // The three bytes are the UTF-8 form of a check mark, followed by a space. For font.bold
        // the panel reads the mark and then "font.bold", unless the command left an answer of its
        // own.
        run_assistant_command(command, "\xE2\x9C\x93 ");
        served = true;
    } else if (learn != nullptr && services.learn_predict_command != nullptr &&
               services.learn_predict_command(learn, request.c_str(), &command, &confidence) && confidence > 0) {
        // This route is reached when the registry had no match of 0.6 or more. A prediction with
        // confidence 0.1 is enough to run the command, and exactly 0 is refused even when the
        // store reports a hit. The different prefix tells the user that the command came from
        // earlier examples.
        run_assistant_command(command, applied_prefix(spanish));
        served = true;
    }
    // Neither lookup produced a command, so the text is treated as a question and not as an
    // instruction to the grid.
    if (!served) {
        // The attachments are gathered only for a question. A request that matched a command has
        // already been served and does not pay for building this text.
        const std::string attached = attachments_context();
        // The attached text comes first and the request last, with a line feed between them:
        // attachments "A" and request "B" are sent as "A\nB". Without attachments the request goes
        // alone, so no stray line feed is put before it.
        start_assist(attached.empty() ? request : attached + "\n" + request);
        // The command route's last steps are skipped here: this function neither opens the panel
        // nor asks for a repaint once a question has been handed over.
        return;
    }
    // A command can be requested while the panel is hidden, so it is made visible for its outcome
    // text to be seen. This happens after the command has run, which means a command that hides
    // the panel is overridden.
    assist_panel_visible = true;
    // Requested last, when both the outcome text and the visibility have their final values, so
    // the next paint shows them together.
    request_repaint();
}

// Runs a command and makes sure the panel says something about it. The panel text is copied
// beforehand and compared afterwards, so commands need not report whether they produced an answer.
// The prefix must not be null, as it is joined to the id.
void CellGrid::run_assistant_command(const std::string& command, const char* prefix) {
    // An action that answers in the panel itself (summary, word count) keeps its answer there.
    const std::string before = assist_text;
    // Only what the command writes to the panel text before this call returns is seen by the
    // comparison below. An answer that is produced later comes after the confirmation has been
    // set.
    dispatch(command);
    // The comparison is by content, so an unchanged text counts as no answer and is replaced by
    // the confirmation. That confirmation shows the command's id and not its description: with the
    // check mark as prefix, edit.copy reads as the mark followed by "edit.copy". A text the
    // command did change is left alone, without any prefix.
    if (assist_text == before) assist_text = prefix + command;
}

// Asks for one line of text in a dialog and hands it to run_request, so a typed request follows
// the same routes as one that arrives through the seam. Cancelling the dialog leaves the panel
// untouched, although an open cell edit has been committed by then.
void CellGrid::ask_assistant() {
    // The dialog needs a window to belong to; a grid without one returns before its edit is
    // committed.
    if (window == nullptr) return;
    // An edit still open in a cell is finished first, so that the command or question works on the
    // content the user sees and not on the value from before the edit. It has to precede the
    // dialog, because the request runs straight after it closes.
    commit_edit();
    // Zeroed and fixed at 256 bytes, which bounds the length of a typed request. Requests that
    // come in through run_request directly have no such bound here.
    char answer[256] = {};
    int32_t length = 0;
    // The title and the prompt follow the interface language, and the empty string makes the box
    // start blank. The capacity is passed as the full size of the buffer, and the number of bytes
    // entered comes back in the length.
    const kstv_result asked = kstv_ui_prompt_text(
        window, ui_text_c(spanish, "kestova_assistant"), ui_text_c(spanish, "assistant_prompt"),
        "", answer, static_cast<int32_t>(sizeof answer), &length);
    // Any result other than KSTV_OK ends here, and so does an accepted but empty box. The test
    // also keeps a negative length from reaching the cast below, where it would become a huge
    // size.
    if (asked != KSTV_OK || length <= 0) return;
    // The string is built from the reported length and not from a terminator, so exactly the bytes
    // that the dialog counted are passed on.
    run_request(std::string(answer, static_cast<size_t>(length)));
}

}  // namespace kestova::calc
