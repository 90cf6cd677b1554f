<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="de_DE">
<context>
    <name>Program</name>
    <message>
        <source>VERSION_NAME ACUTIX</source>
        <translation>Acutix</translation>
    </message>
    <message>
        <source>ACUTIX VERSION_PRO</source>
        <translation>Pro</translation>
    </message>
</context>
<context>
    <name>OrvMainWindow</name>
    <message>
        <source>Addon</source>
        <translation>Addon</translation>
    </message>
    <message>
        <source>Addon Information</source>
        <translation>Addon Information</translation>
    </message>
    <message>
        <source>Shortcut Window...</source>
        <translation>Tastenkürzel...</translation>
    </message>
    <message>
        <source>Rawformat Window...</source>
        <translation>RAW-Formate...</translation>
    </message>
    <message>
        <source>Raw Adjust Window</source>
        <translation>RAW-Anpassung</translation>
    </message>
    <message>
        <source>Tonemapping/Post-Processing</source>
        <translation>Tonemapping/Nachbearbeitung</translation>
    </message>
    <message>
        <source>Styles...</source>
        <translation>Stile...</translation>
    </message>
    <message>
        <source>Fontsize...</source>
        <translation>Schriftgröße...</translation>
    </message>
    <message>
        <source>Fontsize %1</source>
        <translation>Schriftgröße %1</translation>
    </message>
    <message>
        <source>Compare Window</source>
        <translation>Vergleichsfenster</translation>
    </message>
    <message>
        <source>Panorama Viewer</source>
        <translation>Panorama-Betrachter</translation>
    </message>
    <message>
        <source>Timeline Window</source>
        <translation>Timeline-Fenster</translation>
    </message>
    <message>
        <source>Undo recovery</source>
        <translation>Undo-Daten wiederherstellen</translation>
    </message>
    <message>
        <source>Acutix Start</source>
        <translation>&lt;h2&gt;Willkommen bei Acutix&lt;/h2&gt;&lt;p&gt;Öffnen Sie über das Menü „Datei“ ein Bild oder ein Projekt, um mit dem Schärfen zu beginnen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Homepage URL</source>
        <translation>CODE_HOMEPAGEURL</translation>
    </message>
    <message>
        <source>HomepageURL ACUTIX PRO</source>
        <translatorcomment>The maker's home page as an http(s) address; a build that names none keeps the text ID, and the links to it stay off.</translatorcomment>
        <translation>HomepageURL ACUTIX PRO</translation>
    </message>
    <message>
        <source>UpdatepageURL ACUTIX PRO</source>
        <translatorcomment>The maker's update page as an http(s) address; a build that names none keeps the text ID, and the links to it stay off.</translatorcomment>
        <translation>UpdatepageURL ACUTIX PRO</translation>
    </message>
    <message>
        <source>UpdatePage URL</source>
        <translation>CODE_UPDATEPAGEURL</translation>
    </message>
    <message>
        <source>Expertenmodus</source>
        <translation>Expertenmodus</translation>
    </message>
    <message>
        <source>Voreinstellungen</source>
        <translation>Voreinstellungen</translation>
    </message>
    <message>
        <source>acutix Einzelbild laden</source>
        <translation>Einzelbild laden</translation>
    </message>
    <message>
        <source>RAW-Entwicklung acutix...</source>
        <translation>RAW-Entwicklung...</translation>
    </message>
    <message>
        <source>StyleSheet free</source>
        <translation>Freies Farbschema</translation>
    </message>
    <message>
        <source>StyleSheet %1</source>
        <translation>Farbschema %1</translation>
    </message>
    <message>
        <source>StyleSheet 1</source>
        <translation>Farbschema 1</translation>
    </message>
    <message>
        <source>StyleSheet 2</source>
        <translation>Farbschema 2</translation>
    </message>
    <message>
        <source>StyleSheet 3</source>
        <translation>Farbschema 3</translation>
    </message>
    <message>
        <source>StyleSheet 4</source>
        <translation>Farbschema 4</translation>
    </message>
    <message>
        <source>StyleSheet 5</source>
        <translation>Farbschema 5</translation>
    </message>
    <message>
        <source>StyleSheet 6</source>
        <translation>Farbschema 6</translation>
    </message>
    <message>
        <source>StyleSheet 7</source>
        <translation>Farbschema 7</translation>
    </message>
</context>
<context>
    <name>OrvOptionsWindow</name>
    <message>
        <source>Tonemapping/Post-Processing</source>
        <translation>Tonemapping/Nachbearbeitung</translation>
    </message>
    <message>
        <source>English GB</source>
        <translation>Englisch (GB)</translation>
    </message>
    <message>
        <source>English US</source>
        <translation>Englisch (US)</translation>
    </message>
    <message>
        <source>French</source>
        <translation>Französisch</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>Italienisch</translation>
    </message>
    <message>
        <source>PATH_PROJECTS</source>
        <translation>Ordner, in dem Projekte standardmäßig geöffnet und gespeichert werden.</translation>
    </message>
    <message>
        <source>PATH_SERIES</source>
        <translation>Ordner, aus dem Belichtungsreihen standardmäßig geladen werden.</translation>
    </message>
    <message>
        <source>PATH_SINGLE</source>
        <translation>Ordner, aus dem Einzelbilder standardmäßig geladen werden.</translation>
    </message>
    <message>
        <source>PATH_RESULTS</source>
        <translation>Ordner, in dem Ergebnisbilder standardmäßig gespeichert werden.</translation>
    </message>
    <message>
        <source>Tooltip HDR Gamma Wert</source>
        <translation>Gammawert, mit dem Fließkomma-Bilddaten beim Laden und Speichern umgerechnet werden.</translation>
    </message>
    <message>
        <source>Tooltip HDR Gamma View</source>
        <translation>Wendet den HDR-Gammawert auch auf die Bildanzeige an.</translation>
    </message>
    <message>
        <source>Groupbox ToolTips</source>
        <translation>ToolTips</translation>
    </message>
    <message>
        <source>Tooltip Projektkompression</source>
        <translation>Stärke der Kompression von Projektdateien: höhere Stufen sparen Speicherplatz, speichern aber langsamer.</translation>
    </message>
    <message>
        <source>Tooltip Undo in Projekten speichern</source>
        <translation>Speichert die Undo-Stufen mit dem Projekt, damit sie nach dem erneuten Öffnen verfügbar sind.</translation>
    </message>
    <message>
        <source>tooltip m_pUndoMaxAmount</source>
        <translation>Höchstzahl der Undo-Stufen, die aufbewahrt werden; ältere Stufen werden verworfen.</translation>
    </message>
    <message>
        <source>Tooltip UndoSafetySpeicherplatz</source>
        <translation>Freier Speicherplatz, der auf dem Laufwerk der Undo-Daten mindestens erhalten bleibt.</translation>
    </message>
    <message>
        <source>Groupbox Previewgröße</source>
        <translation>Vorschaugröße</translation>
    </message>
    <message>
        <source>Tooltip 1:1 Pixel</source>
        <translation>Berechnet die Vorschau in voller Auflösung, Pixel für Pixel.</translation>
    </message>
    <message>
        <source>Tooltip Schnell</source>
        <translation>Berechnet eine verkleinerte Vorschau für eine schnelle Anzeige.</translation>
    </message>
    <message>
        <source>Tooltip HDR Preview Size</source>
        <translation>Größe der Vorschau in Megapixeln.</translation>
    </message>
    <message>
        <source>OrvOptionsWindow Programm acutix</source>
        <translation>&lt;p&gt;&lt;b&gt;Programm&lt;/b&gt;: Legen Sie die Standardordner für Projekte, Einzelbilder und Ergebnisbilder sowie die Anzeigesprache fest. Eine geänderte Sprache gilt nach einem Neustart des Programms.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>OrvOptionsWindow ToolTips</source>
        <translation>&lt;p&gt;&lt;b&gt;ToolTips&lt;/b&gt;: schaltet die Hinweise ein oder aus, die erscheinen, wenn der Mauszeiger über einem Bedienelement ruht.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>OrvOptionsWindow Compression</source>
        <translation>&lt;p&gt;&lt;b&gt;Projekte&lt;/b&gt;: die Kompressionsstufe bestimmt, wie stark Projektdateien gepackt werden. Höhere Stufen ergeben kleinere Dateien, das Speichern dauert aber länger.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>OrvOptionsWindow Undo</source>
        <translation>&lt;p&gt;&lt;b&gt;Undo&lt;/b&gt;: legen Sie fest, ob Undo-Stufen mit dem Projekt gespeichert werden, wie viele Stufen höchstens aufbewahrt werden und wie viel Speicherplatz auf dem Laufwerk mindestens frei bleiben muss.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>OrvOptionsWindow Fileformat</source>
        <translation>&lt;p&gt;&lt;b&gt;Speicherformate&lt;/b&gt;: Einstellungen für das Speichern von Bildern. Für JPEG wählen Sie Qualität, Optimierung und progressive Speicherung, für TIFF und PNG die Art der Kompression und für PNG das Interlacing.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>OrvOptionsWindow Automatics</source>
        <translation>&lt;p&gt;&lt;b&gt;Automatiken&lt;/b&gt;: legen Sie fest, welches Bild zuerst angezeigt wird, ob Sicherheitsabfragen erscheinen, vor welchen Arbeitsschritten automatisch ein Undo-Punkt gesetzt wird und wie sich Bildvorbereitung, Point of Interest und Bilddatenbrowser beim Start verhalten.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Messagebox Erfordert einen Neustart des Programms.</source>
        <translation>Die neue Anzeigesprache wird erst nach einem Neustart des Programms verwendet.</translation>
    </message>
    <message>
        <source>Warnung CalcOptions</source>
        <translation>Diese Einstellungen beeinflussen Rechenzeit und Ergebnis aller Berechnungen.</translation>
    </message>
    <message>
        <source>m_pQualitySlider</source>
        <translation>Genauigkeit der Berechnung: höhere Werte ergeben feinere Ergebnisse, rechnen aber länger.</translation>
    </message>
    <message>
        <source>m_pSuperquadricSlider</source>
        <translation>Form des Berechnungskerns zwischen rund (klein) und eckig (groß).</translation>
    </message>
    <message>
        <source>m_pQualityLabel</source>
        <translation>Zeigt die Form des Berechnungskerns aus Qualität und Superquadrik.</translation>
    </message>
    <message>
        <source>Tooltip Abtastrate low</source>
        <translation>Abtastrate der Berechnung: höhere Stufen sind genauer, aber deutlich langsamer.</translation>
    </message>
    <message>
        <source>m_pBlurModeComboBox</source>
        <translation>Verfahren, mit dem Zwischenwerte bei der Glättung interpoliert werden.</translation>
    </message>
    <message>
        <source>m_pOptimizeSlider</source>
        <translation>Verschiebt die Belichtungskurve zu dunkleren oder helleren Tönen.</translation>
    </message>
    <message>
        <source>m_pOptimizeLabel</source>
        <translation>Zeigt den Verlauf der eingestellten Belichtungskurve.</translation>
    </message>
    <message>
        <source>Tooltip Options m_pTM3dRSlider</source>
        <translation>Anzahl der Durchgänge des Tonemappings; mehr Durchgänge verstärken den Effekt.</translation>
    </message>
    <message>
        <source>m_pLuminancePresetsComboBox</source>
        <translation>Vorgabe für die Gewichtung von Rot, Grün und Blau bei der Umrechnung in Helligkeit.</translation>
    </message>
    <message>
        <source>m_pLuminanceRSlider</source>
        <translation>Anteil des Rotkanals an der Helligkeit.</translation>
    </message>
    <message>
        <source>m_pLuminanceGSlider</source>
        <translation>Anteil des Grünkanals an der Helligkeit.</translation>
    </message>
    <message>
        <source>m_pLuminanceBSlider</source>
        <translation>Anteil des Blaukanals an der Helligkeit.</translation>
    </message>
    <message>
        <source>m_pLuminanceColorLabel</source>
        <translation>Farbiges Beispielbild für die Luminanzkonvertierung.</translation>
    </message>
    <message>
        <source>m_pLuminanceGrayLabel</source>
        <translation>Graustufenergebnis des Beispielbilds mit der eingestellten Gewichtung.</translation>
    </message>
    <message>
        <source>Achtung: Abtastdichte Stufe 5</source>
        <translation>Achtung: Die Abtastrate „extrem“ verlängert die Berechnung erheblich.</translation>
    </message>
    <message>
        <source>Achtung: Abtastdichte Stufe 6</source>
        <translation>Achtung: Die Abtastrate „ultimativ“ verlängert die Berechnung sehr stark und benötigt viel Arbeitsspeicher.</translation>
    </message>
    <message>
        <source>tooltip Exportformat</source>
        <translation>Dateiformat, in dem Bilder an externe Programme übergeben werden.</translation>
    </message>
    <message>
        <source>Tooltip im Originalpfad speichern</source>
        <translation>Speichert die Exportdatei im Ordner des Originalbilds, mit dem angegebenen Präfix und Suffix.</translation>
    </message>
    <message>
        <source>EXTERNAL_EDITOR</source>
        <translation>Pfad des Bildbearbeitungsprogramms, an das Bilder übergeben werden.</translation>
    </message>
    <message>
        <source>Tooltip jpg qualität</source>
        <translation>JPEG-Qualität: höhere Werte ergeben bessere Bilder, aber größere Dateien.</translation>
    </message>
    <message>
        <source>Tooltip Jpeg optimize</source>
        <translation>Optimiert die Kodierung von JPEG-Dateien für eine etwas kleinere Datei ohne Qualitätsverlust.</translation>
    </message>
    <message>
        <source>Tooltip Jpeg progressive</source>
        <translation>Speichert JPEG-Dateien progressiv, sodass sie beim Laden schrittweise schärfer aufgebaut werden.</translation>
    </message>
    <message>
        <source>Tooltip Fileformat Tif Compression Type</source>
        <translation>Verlustfreie Kompression, mit der TIFF-Dateien gespeichert werden.</translation>
    </message>
    <message>
        <source>png compress schnell</source>
        <translation>schnell</translation>
    </message>
    <message>
        <source>png compress normal</source>
        <translation>normal</translation>
    </message>
    <message>
        <source>png compress maximal</source>
        <translation>maximal</translation>
    </message>
    <message>
        <source>Tooltip Fileformat Png Compression Type</source>
        <translation>Stärke der verlustfreien PNG-Kompression: stärker ergibt kleinere Dateien, speichert aber langsamer.</translation>
    </message>
    <message>
        <source>Tooltip png interlace</source>
        <translation>Speichert PNG-Dateien mit Zeilensprung, sodass sie beim Laden schrittweise aufgebaut werden.</translation>
    </message>
    <message>
        <source>Tooltip AutoFirstImage ComboBox</source>
        <translation>Bild, das nach dem Laden zuerst angezeigt wird.</translation>
    </message>
    <message>
        <source>Tooltip Sicherheitsabfragen CheckBox</source>
        <translation>Fragt vor Aktionen nach, bei denen ungespeicherte Änderungen verloren gehen können.</translation>
    </message>
    <message>
        <source>Tooltip AutoUndoRAW CheckBox</source>
        <translation>Setzt vor jeder RAW-Entwicklung automatisch einen Undo-Punkt.</translation>
    </message>
    <message>
        <source>Tooltip AutoUndoHDRpaint CheckBox</source>
        <translation>Setzt vor dem Öffnen des HDR-Painters automatisch einen Undo-Punkt.</translation>
    </message>
    <message>
        <source>Tooltip AutoUndoStencil CheckBox</source>
        <translation>Setzt vor der Sensorfehlerkorrektur automatisch einen Undo-Punkt.</translation>
    </message>
    <message>
        <source>Tooltip AutoUndoSelectivePaint CheckBox</source>
        <translation>Setzt vor dem selektiven Zeichnen automatisch einen Undo-Punkt.</translation>
    </message>
    <message>
        <source>Tooltip BildvorbereitungImport CheckBox</source>
        <translation>Zeigt beim Importieren von Bildern das Fenster der Bildvorbereitung an.</translation>
    </message>
    <message>
        <source>Tooltip AutoPOIFullsize CheckBox</source>
        <translation>Schaltet beim Aktivieren des Point of Interest automatisch auf volle Auflösung.</translation>
    </message>
    <message>
        <source>Tooltip BatchAutoLoad CheckBox</source>
        <translation>Öffnet im Bilddatenbrowser beim Start das zuletzt genutzte Verzeichnis.</translation>
    </message>
    <message>
        <source>Tooltip BatchRecursive CheckBox</source>
        <translation>Bezieht im Bilddatenbrowser und in der Stapelverarbeitung die Unterordner mit ein.</translation>
    </message>
</context>
<context>
    <name>OrvPostProcessListWidget</name>
    <message>
        <source>m_pFilterAllAct</source>
        <translation>alle anzeigen</translation>
    </message>
    <message>
        <source>m_pFilterEnhanceAct</source>
        <translation>Kantenfilter</translation>
    </message>
    <message>
        <source>m_pFilterGeometryAct</source>
        <translation>Geometriefilter</translation>
    </message>
    <message>
        <source>m_pFilterExposureAct</source>
        <translation>Belichtungsfilter</translation>
    </message>
    <message>
        <source>m_pFilterColorizeAct</source>
        <translation>Farbfilter</translation>
    </message>
    <message>
        <source>m_pFilterSmoothAct</source>
        <translation>Glättungsfilter</translation>
    </message>
    <message>
        <source>m_pFilterArtisticAct</source>
        <translation>künstlerische Filter</translation>
    </message>
    <message>
        <source>m_pFilterPanoramaAct</source>
        <translation>Panoramafilter</translation>
    </message>
    <message>
        <source>m_pFilterNoneAct</source>
        <translation>alle ausblenden</translation>
    </message>
</context>
<context>
    <name>OrvPostProcessingDockWidget</name>
    <message>
        <source>Finalisieren</source>
        <translation>Finalisieren</translation>
    </message>
    <message>
        <source>tooltip Finalisieren Button</source>
        <translation>Zeigt die Werkzeuge zum Fertigstellen des Bildes: Schärfe, Dunst, Brillanz, Helligkeit, Farbe und Struktur.</translation>
    </message>
    <message>
        <source>Experte</source>
        <translation>Experte</translation>
    </message>
    <message>
        <source>tooltip Expertenmodus Button</source>
        <translation>Zeigt zusätzliche Werkzeuge für die genaue Feinabstimmung des Bildes.</translation>
    </message>
    <message>
        <source>Export -&gt; Lightroom</source>
        <translation>Export -&gt; Lightroom</translation>
    </message>
    <message>
        <source>tooltip Abschließen and Export to LR</source>
        <translation>Schließt die Bearbeitung ab und gibt das Ergebnis an Lightroom zurück.</translation>
    </message>
    <message>
        <source>Export -&gt; Photoshop</source>
        <translation>Export -&gt; Photoshop</translation>
    </message>
    <message>
        <source>tooltip Abschließen and Export to Photoshop</source>
        <translation>Schließt die Bearbeitung ab und gibt das Ergebnis an Photoshop zurück.</translation>
    </message>
    <message>
        <source>Export -&gt; Photoshop Elements</source>
        <translation>Export -&gt; Photoshop Elements</translation>
    </message>
    <message>
        <source>tooltip Abschließen and Export to Photoshop Elements</source>
        <translation>Schließt die Bearbeitung ab und gibt das Ergebnis an Photoshop Elements zurück.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>tooltip Export Abbrechen</source>
        <translation>Beendet das Programm, ohne ein Ergebnis zurückzugeben.</translation>
    </message>
    <message>
        <source>OrvPostProcessingDockWidget acutix VERSION_PRO</source>
        <translation>&lt;p&gt;&lt;b&gt;Nachbearbeitung&lt;/b&gt;: Geben Sie dem Bild den letzten Schliff. Wählen Sie oben eine Kategorie und darunter eine Schärfe-Vorgabe, oder stellen Sie Methode, Schärfe, Qualität und Entrauschen selbst ein. Die fotografischen Einstellungen entfernen Dunst und verändern Brillanz, Helligkeit, Farbe und Struktur. Jeder Bereich lässt sich mit seinem Zurücksetzen-Knopf auf die Ausgangswerte zurückstellen.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Schärfe</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Tooltip Cat1 Schärfe Slider</source>
        <translation>Stärke der Schärfung: höhere Werte betonen Kanten und Details stärker.</translation>
    </message>
    <message>
        <source>Qualität</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <source>Tooltip Cat1 Qualität Slider</source>
        <translation>Genauigkeit der Schärfung: höhere Stufen ergeben sauberere Kanten, rechnen aber länger.</translation>
    </message>
    <message>
        <source>Entrauschen</source>
        <translation>Entrauschen</translation>
    </message>
    <message>
        <source>Tooltip Cat1 DeNoise Slider</source>
        <translation>Verhindert, dass Bildrauschen beim Schärfen mit verstärkt wird.</translation>
    </message>
    <message>
        <source>Korrektur</source>
        <translation>Korrektur</translation>
    </message>
    <message>
        <source>Tooltip Cat2 Schärfe Slider</source>
        <translation>Stärke, mit der die Verwacklungsunschärfe herausgerechnet wird.</translation>
    </message>
    <message>
        <source>Radius</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Tooltip Cat2 Radius Slider</source>
        <translation>Länge der Verwacklung in Pixeln: passen Sie den Wert an die Größe der Unschärfe im Bild an.</translation>
    </message>
    <message>
        <source>Tooltip Cat2 Quality Slider</source>
        <translation>Genauigkeit der Verwacklungskorrektur: höhere Werte ergeben sauberere Ergebnisse, rechnen aber länger.</translation>
    </message>
    <message>
        <source>Feinheit</source>
        <translation>Feinheit</translation>
    </message>
    <message>
        <source>Tooltip Cat2 Feinheit Slider</source>
        <translation>Bestimmt, wie fein die wiederhergestellten Details ausfallen: höhere Werte holen feinere Strukturen zurück.</translation>
    </message>
    <message>
        <source>Tooltip Cat2 DeNoise Slider</source>
        <translation>Unterdrückt das Rauschen, das bei der Verwacklungskorrektur entstehen kann.</translation>
    </message>
    <message>
        <source>Tooltip Cat3 Schärfe Slider</source>
        <translation>Stärke der Schärfung von Augen, Haaren und Konturen, ohne die Haut zu betonen.</translation>
    </message>
    <message>
        <source>Tooltip Cat3 Feinheit Slider</source>
        <translation>Bestimmt, wie fein die geschärften Details ausfallen: niedrige Werte lassen Haut weicher wirken.</translation>
    </message>
    <message>
        <source>Tooltip Cat3 DeNoise Slider</source>
        <translation>Glättet Rauschen und kleine Unebenheiten in flächigen Bereichen wie der Haut.</translation>
    </message>
    <message>
        <source>Dunst entfernen</source>
        <translation>Dunst entfernen</translation>
    </message>
    <message>
        <source>Tooltip Sharpen Dunst Slider</source>
        <translation>Entfernt Dunst und Schleier und gibt dem Bild mehr Klarheit und Tiefe.</translation>
    </message>
    <message>
        <source>Brillance</source>
        <translation>Brillanz</translation>
    </message>
    <message>
        <source>Tooltip Sharpen Brillance Slider</source>
        <translation>Verstärkt den Mikrokontrast, damit das Bild frischer und plastischer wirkt.</translation>
    </message>
    <message>
        <source>Helligkeit</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Tooltip Sharpen Brightness Slider</source>
        <translation>Macht das Bild dunkler (links) oder heller (rechts).</translation>
    </message>
    <message>
        <source>Farbe</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Tooltip Sharpen Color Slider</source>
        <translation>Sättigung der Farben: links bis Schwarzweiß, rechts kräftigere Farben.</translation>
    </message>
    <message>
        <source>Struktur</source>
        <translation>Struktur</translation>
    </message>
    <message>
        <source>Tooltip Sharpen Struktur Slider</source>
        <translation>Betont feine Strukturen und Oberflächen (rechts) oder glättet sie (links).</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat1</source>
        <translation>Alle Schärfe-Vorgaben anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat4</source>
        <translation>Vorgaben zum Korrigieren verwackelter Aufnahmen anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat3</source>
        <translation>Vorgaben zum Entfernen von Dunst anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat2</source>
        <translation>Vorgaben für die allgemeine Bildschärfe anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat5</source>
        <translation>Vorgaben für Porträts anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat6</source>
        <translation>Vorgaben für Landschaften anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat7</source>
        <translation>Vorgaben für fotografische Bildstile anzeigen.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat1 Auto</source>
        <translation>Stellt die allgemeine Schärfung passend zum Bild automatisch ein.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat2 Auto</source>
        <translation>Ermittelt die Verwacklung aus dem Bild und stellt die Korrektur automatisch ein.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat3 Auto</source>
        <translation>Stellt die Porträtschärfung passend zum Bild automatisch ein.</translation>
    </message>
    <message>
        <source>Tooltip SharpenTyp1 Allgemein</source>
        <translation>Allgemeine Schärfung für die meisten Motive.</translation>
    </message>
    <message>
        <source>Tooltip SharpenTyp2 DeBlur</source>
        <translation>Korrigiert Unschärfe durch Verwacklung oder leichte Fehlfokussierung.</translation>
    </message>
    <message>
        <source>Tooltip SharpenTyp3 Portrait</source>
        <translation>Schärft Augen, Haare und Konturen und lässt die Haut weich.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB Mittelwert</source>
        <translation>Schärft den Mittelwert aller Farbkanäle.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB Auge</source>
        <translation>Schärft die Helligkeit so, wie das Auge sie wahrnimmt.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB weiss</source>
        <translation>Schärft alle Farben gleichmäßig.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB rot</source>
        <translation>Schärft vor allem rote Bildbereiche.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB orange</source>
        <translation>Schärft vor allem orange Bildbereiche.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB gelb</source>
        <translation>Schärft vor allem gelbe Bildbereiche.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB grun</source>
        <translation>Schärft vor allem grüne Bildbereiche.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB cyan</source>
        <translation>Schärft vor allem cyanfarbene Bildbereiche.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB blau</source>
        <translation>Schärft vor allem blaue Bildbereiche.</translation>
    </message>
    <message>
        <source>Tooltip DeNoiseRGB violett</source>
        <translation>Schärft vor allem violette Bildbereiche.</translation>
    </message>
    <message>
        <source>Bildschärfe</source>
        <translation>Bildschärfe</translation>
    </message>
    <message>
        <source>Tooltip Sharpen Preset Combobox</source>
        <translation>Vorgabe für Schärfe und fotografische Einstellungen; eigene Änderungen erscheinen als „Benutzerdefiniert“.</translation>
    </message>
    <message>
        <source>Automatisch einstellen</source>
        <translation>Automatisch einstellen</translation>
    </message>
    <message>
        <source>Korrektur nicht notwendig</source>
        <translation>Korrektur nicht notwendig</translation>
    </message>
    <message>
        <source>Das Foto macht bereits einen brillanten Eindruck. Von einer Dunst &amp; Nebelkorrektur wird abgeraten.</source>
        <translation>Das Foto macht bereits einen brillanten Eindruck. Von einer Dunst &amp; Nebelkorrektur wird abgeraten.</translation>
    </message>
    <message>
        <source>Ihr eingeladenes Foto macht einen scharfen Eindruck. Von einer Unschärfekorrektur wird abgeraten, um den Eindruck der Überschärfung zu vermeiden.</source>
        <translation>Ihr eingeladenes Foto macht einen scharfen Eindruck. Von einer Unschärfekorrektur wird abgeraten, um den Eindruck der Überschärfung zu vermeiden.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Methode</source>
        <translation>Methode</translation>
    </message>
    <message>
        <source>Schärfen-Farbraum</source>
        <translation>Schärfen-Farbraum</translation>
    </message>
    <message>
        <source>Tooltip SchärfenFarbraum Label</source>
        <translation>Farbkanal oder Farbbereich, auf den die Schärfung wirkt.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat1 Reset</source>
        <translation>Setzt die allgemeine Bildschärfe auf die Ausgangswerte zurück.</translation>
    </message>
    <message>
        <source>Allgemeine Bildschärfe</source>
        <translation>Allgemeine Bildschärfe</translation>
    </message>
    <message>
        <source>Tooltip SharpenCatTypLum</source>
        <translation>Schärft nur die Helligkeit; Farben bleiben unverändert und es entstehen keine Farbsäume.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCatTypRGB</source>
        <translation>Schärft die Farbkanäle einzeln für kräftigere Farbkanten.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat2 Reset</source>
        <translation>Setzt die Verwacklungskorrektur auf die Ausgangswerte zurück.</translation>
    </message>
    <message>
        <source>Verwacklung reduzieren</source>
        <translation>Verwacklung reduzieren</translation>
    </message>
    <message>
        <source>Verwacklungs-Analyse</source>
        <translation>Verwacklungs-Analyse</translation>
    </message>
    <message>
        <source>Tooltip Cat2 PSFsrc Label</source>
        <translation>Die im Bild ermittelte Verwacklungsspur.</translation>
    </message>
    <message>
        <source>Tooltip Cat2 PSFdst Label</source>
        <translation>Die Verwacklungsspur nach der Korrektur: je punktförmiger, desto besser.</translation>
    </message>
    <message>
        <source>Tooltip SharpenCat3 Reset</source>
        <translation>Setzt die Porträtschärfung auf die Ausgangswerte zurück.</translation>
    </message>
    <message>
        <source>Porträt optimieren</source>
        <translation>Porträt optimieren</translation>
    </message>
    <message>
        <source>Tooltip SharpenGeneral Reset</source>
        <translation>Setzt die fotografischen Einstellungen auf die Ausgangswerte zurück.</translation>
    </message>
    <message>
        <source>Fotografische Einstellungen</source>
        <translation>Fotografische Einstellungen</translation>
    </message>
    <message>
        <source>ShPr: Benutzer</source>
        <translation>Benutzerdefiniert</translation>
    </message>
    <message>
        <source>ShPr: Originalbild-Deblur</source>
        <translation>Originalbild (unverändert)</translation>
    </message>
    <message>
        <source>ShPr: Originalbild-Allg</source>
        <translation>Originalbild (unverändert)</translation>
    </message>
    <message>
        <source>ShPr: Originalbild-Portrait</source>
        <translation>Originalbild (unverändert)</translation>
    </message>
    <message>
        <source>ShPr: Schärfe leicht verbessern</source>
        <translation>Schärfe leicht verbessern</translation>
    </message>
    <message>
        <source>ShPr: Schärfe verbessern</source>
        <translation>Schärfe verbessern</translation>
    </message>
    <message>
        <source>ShPr: Schärfe stark verbessern</source>
        <translation>Schärfe stark verbessern</translation>
    </message>
    <message>
        <source>ShPr: Schärfe sehr stark verbessern</source>
        <translation>Schärfe sehr stark verbessern</translation>
    </message>
    <message>
        <source>ShPr: farbstarkes Bild schärfen</source>
        <translation>Farbstarkes Bild schärfen</translation>
    </message>
    <message>
        <source>ShPr: leichten Dunst entfernen</source>
        <translation>Leichten Dunst entfernen</translation>
    </message>
    <message>
        <source>ShPr: deutlichen Dunst entfernen</source>
        <translation>Deutlichen Dunst entfernen</translation>
    </message>
    <message>
        <source>ShPr: starken Dunst entfernen</source>
        <translation>Starken Dunst entfernen</translation>
    </message>
    <message>
        <source>ShPr: intensiven Dunst entfernen</source>
        <translation>Intensiven Dunst entfernen</translation>
    </message>
    <message>
        <source>ShPr: geringe Verwacklung korrigieren</source>
        <translation>Geringe Verwacklung korrigieren</translation>
    </message>
    <message>
        <source>ShPr: feine Verwacklung korrigieren</source>
        <translation>Feine Verwacklung korrigieren</translation>
    </message>
    <message>
        <source>ShPr: deutliche Verwacklung korrigieren</source>
        <translation>Deutliche Verwacklung korrigieren</translation>
    </message>
    <message>
        <source>ShPr: starke Verwacklung korrigieren</source>
        <translation>Starke Verwacklung korrigieren</translation>
    </message>
    <message>
        <source>ShPr: intensive Verwacklung korrigieren</source>
        <translation>Intensive Verwacklung korrigieren</translation>
    </message>
    <message>
        <source>ShPr: maximale Verwacklung korrigieren</source>
        <translation>Maximale Verwacklung korrigieren</translation>
    </message>
    <message>
        <source>ShPr: Porträt - geringe Schärfe</source>
        <translation>Porträt – geringe Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Porträt - feine Schärfe</source>
        <translation>Porträt – feine Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Porträt - deutliche Schärfe</source>
        <translation>Porträt – deutliche Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Porträt - hohe Schärfe</source>
        <translation>Porträt – hohe Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Porträt - Soft-Look</source>
        <translation>Porträt – Soft-Look</translation>
    </message>
    <message>
        <source>ShPr: Porträt - Schwarz-Weiß</source>
        <translation>Porträt – Schwarzweiß</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - leichte Schärfe</source>
        <translation>Landschaft – leichte Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - feine Schärfe</source>
        <translation>Landschaft – feine Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - deutliche Schärfe</source>
        <translation>Landschaft – deutliche Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - hohe Schärfe</source>
        <translation>Landschaft – hohe Schärfe</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - Soft-Look</source>
        <translation>Landschaft – Soft-Look</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - farbenfroh</source>
        <translation>Landschaft – farbenfroh</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - blaue Stunde</source>
        <translation>Landschaft – blaue Stunde</translation>
    </message>
    <message>
        <source>ShPr: Landschaft - HDR-Look</source>
        <translation>Landschaft – HDR-Look</translation>
    </message>
    <message>
        <source>ShPr: Foto - hohe Bildtiefe</source>
        <translation>Foto – hohe Bildtiefe</translation>
    </message>
    <message>
        <source>ShPr: Foto - leuchtend</source>
        <translation>Foto – leuchtend</translation>
    </message>
    <message>
        <source>ShPr: Foto - farbenfroh</source>
        <translation>Foto – farbenfroh</translation>
    </message>
    <message>
        <source>ShPr: Foto - weich</source>
        <translation>Foto – weich</translation>
    </message>
    <message>
        <source>ShPr: Foto - bleach</source>
        <translation>Foto – Bleach-Bypass</translation>
    </message>
    <message>
        <source>ShPr: Foto - Nachtaufnahme</source>
        <translation>Foto – Nachtaufnahme</translation>
    </message>
    <message>
        <source>ShPr: Foto - Detail</source>
        <translation>Foto – Detail</translation>
    </message>
    <message>
        <source>ShPr: Foto - dramatisch</source>
        <translation>Foto – dramatisch</translation>
    </message>
    <message>
        <source>ShPr: leichter Dunst &amp; Unschärfe</source>
        <translation>Leichter Dunst &amp; Unschärfe</translation>
    </message>
    <message>
        <source>ShPr: deutlicher Dunst &amp; Unschärfe</source>
        <translation>Deutlicher Dunst &amp; Unschärfe</translation>
    </message>
    <message>
        <source>ShPr: starker Dunst &amp; Unschärfe</source>
        <translation>Starker Dunst &amp; Unschärfe</translation>
    </message>
    <message>
        <source>ShPr: intensiver Dunst &amp; Unschärfe</source>
        <translation>Intensiver Dunst &amp; Unschärfe</translation>
    </message>
    <message>
        <source>ShPr: leichte Bildschärfe &amp; Brillanz</source>
        <translation>Leichte Bildschärfe &amp; Brillanz</translation>
    </message>
    <message>
        <source>ShPr: starke Bildschärfe &amp; Brillanz</source>
        <translation>Starke Bildschärfe &amp; Brillanz</translation>
    </message>
    <message>
        <source>ShPr: weiches Schwarz/Weiß</source>
        <translation>Weiches Schwarzweiß</translation>
    </message>
    <message>
        <source>ShPr: tiefes Schwarz/Weiß</source>
        <translation>Tiefes Schwarzweiß</translation>
    </message>
    <message>
        <source>Lupe</source>
        <translation>Lupe</translation>
    </message>
    <message>
        <source>tooltip Radar groupBox</source>
        <translation>Zeigt einen Ausschnitt in Originalgröße unter dem Mauszeiger, links vor und rechts nach der Bearbeitung. %1 hält die Lupe an ihrer Stelle fest; ein Klick auf die Lupe wechselt die Ansicht.</translation>
    </message>
    <message>
        <source>Point of Interest</source>
        <translation>Point of Interest</translation>
    </message>
    <message>
        <source>tooltip Point of Interest</source>
        <translation>Betont die Bearbeitung rund um einen Bildpunkt, den Sie festlegen.</translation>
    </message>
    <message>
        <source>Tooltip POIResetButton</source>
        <translation>Setzt den Point of Interest auf Bildmitte und mittlere Größe zurück und schaltet ihn aus.</translation>
    </message>
    <message>
        <source>Point of Interest aktivieren</source>
        <translation>Point of Interest aktivieren</translation>
    </message>
    <message>
        <source>tooltip Point of Interest aktivieren</source>
        <translation>Schaltet den Point of Interest ein oder aus; die Vorschau springt zum Punkt.</translation>
    </message>
    <message>
        <source>Tooltip POIOnSaveRemove Button</source>
        <translation>Lässt den Point of Interest beim Speichern des Bildes weg und schaltet ihn danach wieder ein.</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>tooltip POISize Slider</source>
        <translation>Größe des Bereichs um den Point of Interest.</translation>
    </message>
    <message>
        <source>lokale Anpassungen</source>
        <translation>lokale Anpassungen</translation>
    </message>
    <message>
        <source>tooltip SelectivePainter</source>
        <translation>Masken malen, die Effekte nur auf Teile des Bildes anwenden.</translation>
    </message>
    <message>
        <source>tooltip SelectivePainter Optimizer an/aus</source>
        <translation>Schaltet die Optimierung der gemalten Masken ein oder aus.</translation>
    </message>
    <message>
        <source>Lokale Anpassungen öffnen</source>
        <translation>Lokale Anpassungen öffnen</translation>
    </message>
    <message>
        <source>tooltip SelectivePainter Öffnen</source>
        <translation>Öffnet das Fenster, in dem die Masken der lokalen Anpassungen gemalt werden.</translation>
    </message>
    <message>
        <source>tooltip SelectivePainter an/aus</source>
        <translation>Wendet die gemalten Masken auf das Ergebnis an oder lässt sie weg.</translation>
    </message>
    <message>
        <source>Kratzer/Sensorverunreinigungen</source>
        <translation>Kratzer/Sensorverunreinigungen</translation>
    </message>
    <message>
        <source>tooltip Kratzer &amp; Sensorfehler</source>
        <translation>Entfernt Kratzer und Flecken von Sensorstaub, indem benachbarte Bildbereiche darüber kopiert werden.</translation>
    </message>
    <message>
        <source>Korrekturfenster Öffnen</source>
        <translation>Korrekturfenster Öffnen</translation>
    </message>
    <message>
        <source>tooltip Korrekturfenster Öffnen</source>
        <translation>Öffnet das Fenster, in dem Kratzer und Sensorflecken korrigiert werden.</translation>
    </message>
    <message>
        <source>tooltip Stencil an/aus</source>
        <translation>Wendet die Korrekturen von Kratzern und Sensorflecken auf das Ergebnis an oder lässt sie weg.</translation>
    </message>
    <message>
        <source>Web-Animationen</source>
        <translation>Web-Animationen</translation>
    </message>
    <message>
        <source>tooltip Web-Animationen</source>
        <translation>Speichert das Bild als Animation für eine Webseite.</translation>
    </message>
    <message>
        <source>Titel:</source>
        <translation>Titel:</translation>
    </message>
    <message>
        <source>Tooltip WebAnim Title</source>
        <translation>Titel, der auf der Seite der Animation steht.</translation>
    </message>
    <message>
        <source>Autor:</source>
        <translation>Autor:</translation>
    </message>
    <message>
        <source>Tooltip WebAnim Autor</source>
        <translation>Autor, der auf der Seite der Animation genannt wird.</translation>
    </message>
    <message>
        <source>Jpg-Qualität</source>
        <translation>Jpg-Qualität</translation>
    </message>
    <message>
        <source>gering</source>
        <translation>gering</translation>
    </message>
    <message>
        <source>hoch</source>
        <translation>hoch</translation>
    </message>
    <message>
        <source>tooltip Jpg-Qualität</source>
        <translation>Qualität der JPEG-Bilder der Animation: höhere Werte ergeben größere Dateien.</translation>
    </message>
    <message>
        <source>Web-Animation speichern</source>
        <translation>Web-Animation speichern</translation>
    </message>
    <message>
        <source>tooltip Web-Animation speichern</source>
        <translation>Speichert die Web-Animation in einen Ordner.</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>tooltip POI Position</source>
        <translation>Wo der Point of Interest liegt: den Punkt im Bild ziehen oder in der Vorschau aufnehmen.</translation>
    </message>
    <message>
        <source>tooltip Optimierungs-Assistent</source>
        <translation>Optimierungen, die für das Bild die beste Entrauschung, den besten Tonwert, Klarheit, Farbdynamik und Schärfe finden; jeder Regler verschiebt sein Optimum nach Ihrem Geschmack.</translation>
    </message>
    <message>
        <source>Tooltip OptimizerVarianten Browser Button</source>
        <translation>Zeigt das Bild mit jedem Optimierungstyp nebeneinander; ein Doppelklick übernimmt einen davon.</translation>
    </message>
    <message>
        <source>Tooltip OptimizeType Combobox</source>
        <translation>Der Bildeindruck, den die Optimierungen anstreben.</translation>
    </message>
    <message>
        <source>Tooltip Optimizer Reset</source>
        <translation>Löscht alle Trends: jede Optimierung kehrt zu ihrem Optimum zurück.</translation>
    </message>
    <message>
        <source>tooltip Optimize Alle aktivieren</source>
        <translation>Schaltet alle Optimierungen ein.</translation>
    </message>
    <message>
        <source>tooltip Optimize Alles abschalten</source>
        <translation>Schaltet alle Optimierungen ab.</translation>
    </message>
    <message>
        <source>tooltip OptimizerOpacity Slider</source>
        <translation>Wie stark das Ergebnis der Optimierungen über das Bild geblendet wird.</translation>
    </message>
    <message>
        <source>tooltip Entrauschen Optimal</source>
        <translation>Findet die beste Rauschminderung für das Bild.</translation>
    </message>
    <message>
        <source>tooltip Entrauschen Slider</source>
        <translation>Verschiebt die Rauschminderung unter oder über ihr Optimum.</translation>
    </message>
    <message>
        <source>tooltip Gamma Optimal</source>
        <translation>Findet den besten Tonwert (Gamma) für das Bild.</translation>
    </message>
    <message>
        <source>tooltip Gamma Slider</source>
        <translation>Macht das Bild dunkler oder heller als sein Optimum.</translation>
    </message>
    <message>
        <source>tooltip Klarheit Optimal</source>
        <translation>Findet die beste Klarheit (Kontrast) für das Bild.</translation>
    </message>
    <message>
        <source>tooltip Klarheit Slider</source>
        <translation>Verschiebt die Klarheit unter oder über ihr Optimum.</translation>
    </message>
    <message>
        <source>tooltip Farbdynamik Optimal</source>
        <translation>Findet die beste Farbdynamik für das Bild.</translation>
    </message>
    <message>
        <source>tooltip Farbdynamik Slider</source>
        <translation>Verschiebt die Farbdynamik unter oder über ihr Optimum.</translation>
    </message>
    <message>
        <source>tooltip Schärfen Optimal</source>
        <translation>Findet die beste Schärfe für das Bild.</translation>
    </message>
    <message>
        <source>tooltip Schärfen Slider</source>
        <translation>Verschiebt die Schärfe unter oder über ihr Optimum.</translation>
    </message>
    <message>
        <source>tooltip Struktur-Assistent</source>
        <translation>Erkennt die Arten von Flächen im Bild und gibt jeder ihre eigene Stärke.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ keiner</source>
        <translation>Kein Strukturtyp.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Landschaft</source>
        <translation>Strukturtyp Landschaft: organische Flächen, blauer Himmel, Wolken und Nebel, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Altstadt</source>
        <translation>Strukturtyp Altstadt: Himmel, Holz und Steine, Beton und Wolken, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Strand</source>
        <translation>Strukturtyp Strand: Sand, Wasser und Himmel, Wolken und Gischt, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Blumen</source>
        <translation>Strukturtyp Blumen: Himmel, Blüten, organische Flächen, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Wald</source>
        <translation>Strukturtyp Wald: grünes Laub, Herbstlaub, Himmel und Wolken, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Wüste</source>
        <translation>Strukturtyp Wüste: Sand und Steine, organische Flächen, Himmel und Wolken, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Schneeberge</source>
        <translation>Strukturtyp Schneeberge: Schnee und Wolken, blauer Himmel, organische Flächen, andere.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Schärfe</source>
        <translation>Strukturtyp Schärfe: hohe, mittlere und geringe Schärfe.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Helligkeit</source>
        <translation>Strukturtyp Helligkeit: Lichter, Mitteltöne und Schatten.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Farbe</source>
        <translation>Strukturtyp Farbe: kräftige, normale und geringe Farbe.</translation>
    </message>
    <message>
        <source>tooltip Struktur anzeigen</source>
        <translation>Zeigt die erkannten Flächen in ihren Klassenfarben.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Zero</source>
        <translation>Setzt alle Klassenwerte auf 0 %.</translation>
    </message>
    <message>
        <source>tooltip Struktur Typ Full</source>
        <translation>Setzt alle Klassenwerte auf 100 %.</translation>
    </message>
    <message>
        <source>tooltip Struktur Slider</source>
        <translation>Stärke der Wirkung auf diese Klasse von Flächen.</translation>
    </message>
    <message>
        <source>tooltip Struktur Glättung Slider</source>
        <translation>Wie weich die Klassen ineinander übergehen.</translation>
    </message>
    <message>
        <source>Grauwandlung</source>
        <translation>Grauwandlung</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter Reset</source>
        <translation>Zurück zu keinem Farbfilter.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter weiss</source>
        <translation>Kein Farbfilter: alle Farben werden allein nach ihrer Helligkeit grau.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter rot</source>
        <translation>Rotfilter: Rot wird hell, Blau und Grün dunkel; dramatische Himmel.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter orange</source>
        <translation>Orangefilter: hellere Haut, dunklerer Himmel.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter gelb</source>
        <translation>Gelbfilter: etwas dunklerer Himmel mit mehr Kontrast in den Wolken.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter grun</source>
        <translation>Grünfilter: Laub wird hell, Rottöne dunkel.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter cyan</source>
        <translation>Cyanfilter: Wasser und Himmel werden hell.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter blau</source>
        <translation>Blaufilter: Blau wird hell, Rot und Gelb dunkel; eine neblige Wirkung.</translation>
    </message>
    <message>
        <source>Tooltip Farbfilter violett</source>
        <translation>Violettfilter: Violett und Magenta werden hell, Grün dunkel.</translation>
    </message>
    <message>
        <source>Farbton</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>-180°</source>
        <translation>-180°</translation>
    </message>
    <message>
        <source>180°</source>
        <translation>180°</translation>
    </message>
    <message>
        <source>tooltip Greyscale Farbton Slider</source>
        <translation>Die Farbe des Filters, durch den das Bild grau wird.</translation>
    </message>
    <message>
        <source>Intensität</source>
        <translation>Intensität</translation>
    </message>
    <message>
        <source>schwach</source>
        <translation>schwach</translation>
    </message>
    <message>
        <source>stark</source>
        <translation>stark</translation>
    </message>
    <message>
        <source>tooltip Greyscale Intensity Slider</source>
        <translation>Die Stärke des Farbfilters.</translation>
    </message>
    <message>
        <source>Filmtyp</source>
        <translation>Filmtyp</translation>
    </message>
    <message>
        <source>Tooltip Filmtyp ResetButton</source>
        <translation>Zurück zum Bild ohne Filmlook.</translation>
    </message>
    <message>
        <source>Tooltip FilmType Browser Button</source>
        <translation>Zeigt das Bild in jedem Filmlook nebeneinander zur Auswahl.</translation>
    </message>
    <message>
        <source>Tooltip Filmtyp</source>
        <translation>Der Filmlook, der auf das Bild angewendet wird.</translation>
    </message>
    <message>
        <source>Tooltip Filmtyp PreButton</source>
        <translation>Wendet den Filmlook vor den Operatoren der Vorgabe an.</translation>
    </message>
    <message>
        <source>Tooltip Filmtyp PostButton</source>
        <translation>Wendet den Filmlook nach den Operatoren der Vorgabe an.</translation>
    </message>
    <message>
        <source>tooltip Filmtype Intensity Slider</source>
        <translation>Wie stark der Filmlook auf das Bild wirkt.</translation>
    </message>
    <message>
        <source>Körnung</source>
        <translation>Körnung</translation>
    </message>
    <message>
        <source>tooltip Filmtype Graining Slider</source>
        <translation>Die Stärke des Filmkorns.</translation>
    </message>
    <message>
        <source>Lichtwirkung</source>
        <translation>Lichtwirkung</translation>
    </message>
    <message>
        <source>tooltip Lichtwirkung im Tonemapping</source>
        <translation>Wie das Tonemapping das Licht der Szene wiedergibt.</translation>
    </message>
    <message>
        <source>Tageslicht</source>
        <translation>Tageslicht</translation>
    </message>
    <message>
        <source>Dämmerung</source>
        <translation>Dämmerung</translation>
    </message>
    <message>
        <source>Nacht</source>
        <translation>Nacht</translation>
    </message>
    <message>
        <source>tooltip Lichtwirkung Tageslicht</source>
        <translation>Gibt die Szene bei Tageslicht wieder.</translation>
    </message>
    <message>
        <source>tooltip Lichtwirkung Dämmerung</source>
        <translation>Gibt die Szene in der Dämmerung wieder.</translation>
    </message>
    <message>
        <source>tooltip Lichtwirkung Nacht</source>
        <translation>Gibt die Szene bei Nacht wieder.</translation>
    </message>
    <message>
        <source>Detailschutz</source>
        <translation>Detailschutz</translation>
    </message>
    <message>
        <source>tooltip TM Detailschutz Slider</source>
        <translation>Schützt Kanten und feine Details vor Lichthöfen des Tonemappings.</translation>
    </message>
    <message>
        <source>Farbtonungen</source>
        <translation>Farbtonungen</translation>
    </message>
    <message>
        <source>tooltip Farbtonungen Groupbox</source>
        <translation>Tönt das Bild mit einer Farbe und ihrem Gegenfarbton.</translation>
    </message>
    <message>
        <source>Tooltip ColorTones Reset</source>
        <translation>Zurück zu keiner Tonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 1</source>
        <translation>Warme Sepiatonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 2</source>
        <translation>Kräftige Blautonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 3</source>
        <translation>Sanfte Grüntonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 4</source>
        <translation>Cyantonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 5</source>
        <translation>Leichte Grün-Cyan-Tonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 6</source>
        <translation>Violetttonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 7</source>
        <translation>Goldgelbe Tonung.</translation>
    </message>
    <message>
        <source>Tooltip Colortones 8</source>
        <translation>Rottonung.</translation>
    </message>
    <message>
        <source>Deckkraft</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Sättigung</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>tooltip ColorTones Deckkraft Slider</source>
        <translation>Wie stark die Tonung das Bild überdeckt.</translation>
    </message>
    <message>
        <source>tooltip ColorTones Saturation Slider</source>
        <translation>Die Sättigung der Tonungsfarbe.</translation>
    </message>
    <message>
        <source>tooltip ColorTones Angle Slider</source>
        <translation>Der Farbton der Tonungsfarbe.</translation>
    </message>
    <message>
        <source>tooltip Tonemapping groupBox</source>
        <translation>Die Operatoren der Dynamikkompression.</translation>
    </message>
    <message>
        <source>tooltip Post-Processing Filter groupBox</source>
        <translation>Die Operatoren der Nachbearbeitung, nach Art gefiltert.</translation>
    </message>
    <message>
        <source>tooltip gewählte Filter groupBox</source>
        <translation>Die Operatoren der aktuellen Vorgabe in der Reihenfolge ihrer Ausführung. Das Kästchen schaltet einen Operator ein oder aus.</translation>
    </message>
    <message>
        <source>tooltip 360 Grad Panorama mode</source>
        <translation>Behandelt das Bild als 360-Grad-Panorama, dessen linker und rechter Rand aneinanderstoßen.</translation>
    </message>
    <message>
        <source>Tooltip Radiusanzeige ein/aus</source>
        <translation>Zeigt den Radius im Bild an oder blendet ihn aus.</translation>
    </message>
    <message>
        <source>Tooltip LayerMode Browser Button</source>
        <translation>Zeigt das Bild in jeder Füllmethode zur Auswahl.</translation>
    </message>
    <message>
        <source>Tooltip LayerEffekt SpinBox</source>
        <translation>Deckkraft des Operatorergebnisses über dem Bild.</translation>
    </message>
    <message>
        <source>Tooltip GeometryButton Select</source>
        <translation>Bearbeitet die Bereiche des Effekts.</translation>
    </message>
    <message>
        <source>Tooltip GeometryButtonCopy Select</source>
        <translation>Kopiert die Bereiche.</translation>
    </message>
    <message>
        <source>Tooltip GeometryButtonPaste Select</source>
        <translation>Fügt die kopierten Bereiche ein.</translation>
    </message>
    <message>
        <source>Tooltip GeometryButtonClear Select</source>
        <translation>Entfernt alle Bereiche.</translation>
    </message>
    <message>
        <source>Tooltip SliderButton Texture Select</source>
        <translation>Wählt die Textur.</translation>
    </message>
    <message>
        <source>Blendmode Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Blendmode Aufhellen</source>
        <translation>Aufhellen</translation>
    </message>
    <message>
        <source>Blendmode Abdunkeln</source>
        <translation>Abdunkeln</translation>
    </message>
    <message>
        <source>Blendmode Durchschnitt</source>
        <translation>Durchschnitt</translation>
    </message>
    <message>
        <source>Blendmode Multiplizieren</source>
        <translation>Multiplizieren</translation>
    </message>
    <message>
        <source>Blendmode Länge</source>
        <translation>Länge</translation>
    </message>
    <message>
        <source>Blendmode Doppelte Stärke</source>
        <translation>Doppelte Stärke</translation>
    </message>
    <message>
        <source>Blendmode Kubisch</source>
        <translation>Kubisch</translation>
    </message>
    <message>
        <source>Blendmode Euklidisch</source>
        <translation>Euklidisch</translation>
    </message>
    <message>
        <source>Blendmode Überblenden</source>
        <translation>Überblenden</translation>
    </message>
    <message>
        <source>Blendmode Differenz</source>
        <translation>Differenz</translation>
    </message>
    <message>
        <source>Blendmode Negation</source>
        <translation>Negation</translation>
    </message>
    <message>
        <source>Blendmode Ausschluss</source>
        <translation>Ausschluss</translation>
    </message>
    <message>
        <source>Blendmode Invers Addieren</source>
        <translation>Invers Addieren</translation>
    </message>
    <message>
        <source>Blendmode Negativ Multiplizieren</source>
        <translation>Negativ Multiplizieren</translation>
    </message>
    <message>
        <source>Blendmode Weiches Licht</source>
        <translation>Weiches Licht</translation>
    </message>
    <message>
        <source>Blendmode Hartes Licht</source>
        <translation>Hartes Licht</translation>
    </message>
    <message>
        <source>Blendmode Lineares Licht</source>
        <translation>Lineares Licht</translation>
    </message>
    <message>
        <source>Blendmode Strahlendes Licht</source>
        <translation>Strahlendes Licht</translation>
    </message>
    <message>
        <source>Blendmode Lichtpunkt</source>
        <translation>Lichtpunkt</translation>
    </message>
    <message>
        <source>Blendmode Farbig abwedeln</source>
        <translation>Farbig abwedeln</translation>
    </message>
    <message>
        <source>Blendmode Farbig nachbelichten</source>
        <translation>Farbig nachbelichten</translation>
    </message>
    <message>
        <source>Blendmode Linear abwedeln</source>
        <translation>Linear abwedeln</translation>
    </message>
    <message>
        <source>Blendmode Linear nachbelichten</source>
        <translation>Linear nachbelichten</translation>
    </message>
    <message>
        <source>Blendmode Reflektieren</source>
        <translation>Reflektieren</translation>
    </message>
    <message>
        <source>Blendmode Leuchten</source>
        <translation>Leuchten</translation>
    </message>
    <message>
        <source>Blendmode Farbe expandieren</source>
        <translation>Farbe expandieren</translation>
    </message>
    <message>
        <source>Blendmode Farbe komprimieren</source>
        <translation>Farbe komprimieren</translation>
    </message>
    <message>
        <source>Blendmode Harte Mischung</source>
        <translation>Harte Mischung</translation>
    </message>
    <message>
        <source>Blendmode Quadratische Division</source>
        <translation>Quadratische Division</translation>
    </message>
    <message>
        <source>Blendmode Phoenix</source>
        <translation>Phoenix</translation>
    </message>
    <message>
        <source>Blendmode Division</source>
        <translation>Division</translation>
    </message>
    <message>
        <source>Blendmode Schatten dominieren</source>
        <translation>Schatten dominieren</translation>
    </message>
    <message>
        <source>Blendmode Mitteltöne dominieren</source>
        <translation>Mitteltöne dominieren</translation>
    </message>
    <message>
        <source>Blendmode Lichter dominieren</source>
        <translation>Lichter dominieren</translation>
    </message>
    <message>
        <source>Blendmode Graustufen dominieren</source>
        <translation>Graustufen dominieren</translation>
    </message>
    <message>
        <source>Blendmode Farben dominieren</source>
        <translation>Farben dominieren</translation>
    </message>
    <message>
        <source>Blendmode Rotkanal</source>
        <translation>Rotkanal</translation>
    </message>
    <message>
        <source>Blendmode Grünkanal</source>
        <translation>Grünkanal</translation>
    </message>
    <message>
        <source>Blendmode Blaukanal</source>
        <translation>Blaukanal</translation>
    </message>
    <message>
        <source>Blendmode kein Rotkanal</source>
        <translation>kein Rotkanal</translation>
    </message>
    <message>
        <source>Blendmode kein Grünkanal</source>
        <translation>kein Grünkanal</translation>
    </message>
    <message>
        <source>Blendmode kein Blaukanal</source>
        <translation>kein Blaukanal</translation>
    </message>
    <message>
        <source>Titel Echtzeit-Wiedergabe</source>
        <translation>Echtzeit-Wiedergabe</translation>
    </message>
    <message>
        <source>Message Echtzeit-Wiedergabe nur im Preview Mode</source>
        <translation>Die Echtzeit-Wiedergabe ist nur im Vorschaumodus möglich. Vorschaumodus einschalten?</translation>
    </message>
</context>
<context>
    <name>OrvPresetGroupBox</name>
    <message>
        <source>Ja</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Duplizieren</source>
        <translation>Duplizieren</translation>
    </message>
    <message>
        <source>Zurücksetzen</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Einstellungen speichern</source>
        <translation>Einstellungen speichern</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Umbenennen</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Voreinstellung umbenennen</source>
        <translation>Voreinstellung umbenennen</translation>
    </message>
    <message>
        <source>Vergeben sie einen neuen Namen:</source>
        <translation>Vergeben Sie einen neuen Namen:</translation>
    </message>
    <message>
        <source>Soll die Voreinstellung &quot;%1&quot; wirklich zurückgesetzt werden?</source>
        <translation>Soll die Voreinstellung „%1“ wirklich zurückgesetzt werden?</translation>
    </message>
    <message>
        <source>Voreinstellung zurücksetzen</source>
        <translation>Voreinstellung zurücksetzen</translation>
    </message>
    <message>
        <source>Kopie</source>
        <translation>Kopie</translation>
    </message>
    <message>
        <source>Voreinstellung kopieren</source>
        <translation>Voreinstellung kopieren</translation>
    </message>
    <message>
        <source>Vergeben sie einen Namen:</source>
        <translation>Vergeben Sie einen Namen:</translation>
    </message>
    <message>
        <source>Soll die Voreinstellung &quot;%1&quot; wirklich gelöscht werden?</source>
        <translation>Soll die Voreinstellung „%1“ wirklich gelöscht werden?</translation>
    </message>
    <message>
        <source>Voreinstellung löschen</source>
        <translation>Voreinstellung löschen</translation>
    </message>
</context>
<context>
    <name>OrvPresetsDockWidget</name>
    <message>
        <source>Critical error</source>
        <translation>Kritischer Fehler</translation>
    </message>
    <message>
        <source>No post-processing presets found! Please reinstall...</source>
        <translation>Keine Voreinstellungen für die Nachbearbeitung gefunden! Bitte installieren Sie das Programm neu.</translation>
    </message>
    <message>
        <source>Alle</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Benutzer</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Natürlich</source>
        <translation>Natürlich</translation>
    </message>
    <message>
        <source>Surreal</source>
        <translation>Surreal</translation>
    </message>
    <message>
        <source>Landschaft</source>
        <translation>Landschaft</translation>
    </message>
    <message>
        <source>Architektur</source>
        <translation>Architektur</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Künstlerisch</source>
        <translation>Künstlerisch</translation>
    </message>
    <message>
        <source>tooltip Preset Groupbox</source>
        <translation>Klicken Sie auf die Vorschau, um die Voreinstellung auf das Bild anzuwenden. Mit den Knöpfen der Kachel duplizieren Sie sie oder setzen sie zurück; eigene Voreinstellungen können Sie außerdem speichern, umbenennen und löschen.</translation>
    </message>
    <message>
        <source>OrvPresetsDockWidget acutix</source>
        <translation>&lt;p&gt;&lt;b&gt;Voreinstellungen&lt;/b&gt;: Jede Kachel zeigt eine Vorschau Ihres Bildes mit einer Voreinstellung. Mit den Knöpfen oben filtern Sie die Voreinstellungen nach Kategorie; ein Klick auf eine Vorschau wendet die Voreinstellung an. Eigene Einstellungen speichern Sie als Benutzer-Voreinstellung, die Sie später umbenennen, duplizieren oder löschen können.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Preset Import Messagetitle</source>
        <translation>Preset-Import</translation>
    </message>
    <message>
        <source>MyPreset</source>
        <translation>MeinPreset</translation>
    </message>
    <message>
        <source>Gallery</source>
        <translation>Galerie</translation>
    </message>
    <message>
        <source>created with</source>
        <translation>erstellt mit</translation>
    </message>
</context>
<context>
    <name>OrvPresetCombineWindow</name>
    <message>
        <source>PostProcessing Preset A</source>
        <translation>Voreinstellung A</translation>
    </message>
    <message>
        <source>tooltip Preset Groupbox A</source>
        <translation>Voreinstellung A: ihre Operatoren laufen zuerst.</translation>
    </message>
    <message>
        <source>PostProcessing Preset B</source>
        <translation>Voreinstellung B</translation>
    </message>
    <message>
        <source>tooltip Preset Groupbox B</source>
        <translation>Voreinstellung B: ihre Operatoren laufen nach denen von Voreinstellung A.</translation>
    </message>
    <message>
        <source>tooltip Preset Groupbox Result</source>
        <translation>Die Kombination: die Operatoren von Voreinstellung A, gefolgt von denen von Voreinstellung B.</translation>
    </message>
    <message>
        <source>OrvPresetCombineWindow Addition</source>
        <translation>&lt;p&gt;&lt;b&gt;Voreinstellungen kombinieren&lt;/b&gt;: Wählen Sie Voreinstellung A und Voreinstellung B. Die neue Voreinstellung wendet erst die Operatoren von A und dann die von B an. Mit &quot;Kombinieren&quot; und einem Namen behalten Sie sie als Benutzer-Voreinstellung.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>OrvTimelineDockWidget</name>
    <message>
        <source>tooltip Timeline-Punkt einladen</source>
        <translation>Lädt diesen Undo-Punkt: das Bild und alle Einstellungen, wie sie beim Speichern des Punktes waren.</translation>
    </message>
    <message>
        <source>tooltip Timeline-Punkt löschen</source>
        <translation>Löscht diesen Undo-Punkt.</translation>
    </message>
</context>
<context>
    <name>PPPresetCategory</name>
    <message>
        <source>user</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>natural</source>
        <translation>Natürlich</translation>
    </message>
    <message>
        <source>surreal</source>
        <translation>Surreal</translation>
    </message>
    <message>
        <source>landscape</source>
        <translation>Landschaft</translation>
    </message>
    <message>
        <source>architecture</source>
        <translation>Architektur</translation>
    </message>
    <message>
        <source>portrait</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>artistic</source>
        <translation>Künstlerisch</translation>
    </message>
</context>
<context>
    <name>PPPreset</name>
    <message>
        <source>Neutral</source>
        <translation>Neutral</translation>
    </message>
    <message>
        <source>Klare Details</source>
        <translation>Klare Details</translation>
    </message>
    <message>
        <source>Weite Sicht</source>
        <translation>Weite Sicht</translation>
    </message>
    <message>
        <source>Klare Kanten</source>
        <translation>Klare Kanten</translation>
    </message>
    <message>
        <source>Sanfte Haut</source>
        <translation>Sanfte Haut</translation>
    </message>
    <message>
        <source>Feines Relief</source>
        <translation>Feines Relief</translation>
    </message>
</context>
<context>
    <name>OrvImagePreview</name>
    <message>
        <source>Tooltip DisplayQuality</source>
        <translation>Glatte Darstellung: das gezoomte Bild in hoher Qualität skalieren</translation>
    </message>
    <message>
        <source>horizontal spiegeln COLOR SILVER</source>
        <translation>Horizontal spiegeln</translation>
    </message>
    <message>
        <source>vertikal spiegeln COLOR SILVER</source>
        <translation>Vertikal spiegeln</translation>
    </message>
    <message>
        <source>90 Grad nach links drehen COLOR SILVER</source>
        <translation>90 Grad nach links drehen</translation>
    </message>
    <message>
        <source>90 Grad nach rechts drehen COLOR SILVER</source>
        <translation>90 Grad nach rechts drehen</translation>
    </message>
    <message>
        <source>Abkürzung Megapixel</source>
        <translation>MP</translation>
    </message>
</context>
<context>
    <name>OrvHistogramDockWidget</name>
    <message>
        <source>tooltip Histogramm Luminanz</source>
        <translation>Die Luminanzkurve zeigen</translation>
    </message>
    <message>
        <source>tooltip Histogramm Rotanteil</source>
        <translation>Die Kurve des Rotanteils zeigen</translation>
    </message>
    <message>
        <source>tooltip Histogramm Grünanteil</source>
        <translation>Die Kurve des Grünanteils zeigen</translation>
    </message>
    <message>
        <source>tooltip Histogramm Blauanteil</source>
        <translation>Die Kurve des Blauanteils zeigen</translation>
    </message>
    <message>
        <source>tooltip Histogramm kumulativ</source>
        <translation>Die Kurven als laufende Summen zeigen</translation>
    </message>
</context>
<context>
    <name>OrvExifDockwidget</name>
    <message>
        <source>Exif - main info</source>
        <translation>Exif – Hauptangaben</translation>
    </message>
    <message>
        <source>Exif - advanced info</source>
        <translation>Exif – weitere Angaben</translation>
    </message>
    <message>
        <source>tooltip GPS auf Google Maps öffnen</source>
        <translation>Öffnet den Aufnahmeort in OpenStreetMap im Webbrowser</translation>
    </message>
</context>
<context>
    <name>OrvExposureDockWidget</name>
    <message>
        <source>HDR WeightPresets</source>
        <translation>HDR-Gewichtungen</translation>
    </message>
    <message>
        <source>tooltip HDRWeightPreset Groupbox</source>
        <translation>Setzt die globalen Gewichte aller Belichtungen der Reihe auf einmal</translation>
    </message>
    <message>
        <source>HDR WeightPreset custom</source>
        <translation>Eigene Gewichtung</translation>
    </message>
    <message>
        <source>HDR WeightPreset equal</source>
        <translation>Gleiche Gewichtung</translation>
    </message>
    <message>
        <source>HDR WeightPreset Luminance</source>
        <translation>Nach Helligkeit gewichtet</translation>
    </message>
    <message>
        <source>HDR WeightPreset Congruence</source>
        <translation>Nach Übereinstimmung mit dem Master gewichtet</translation>
    </message>
    <message>
        <source>HDR WeightPreset LuminanceCongruence</source>
        <translation>Nach Helligkeit und Übereinstimmung gewichtet</translation>
    </message>
    <message>
        <source>tooltip Belichtungsreihenbild an/aus</source>
        <translation>Die Belichtung für die Fusion ein- oder ausschalten</translation>
    </message>
    <message numerus="yes">
        <source>Belichtungsreihe mit %n Bild(ern)</source>
        <translation>
            <numerusform>Belichtungsreihe mit %n Bild</numerusform>
            <numerusform>Belichtungsreihe mit %n Bildern</numerusform>
        </translation>
    </message>
    <message>
        <source>OrvExposureDockWidget acutix</source>
        <translation>&lt;p&gt;&lt;b&gt;Belichtungsreihe&lt;/b&gt;: die erste Belichtung der Reihe mit ihrem Bild und ihrem Gewichtungsbild. Ein Klick auf ein Vorschaubild zeigt es in der Vorschau; mit dem Häkchen schalten Sie die Belichtung für die Fusion ein oder aus, mit den Reglern setzen Sie ihr globales Gewicht und ihren Belichtungswert.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>OrvExposureGroupBox</name>
    <message>
        <source>tooltip Belichtungsreihenbild</source>
        <translation>Diese Belichtung in der Vorschau zeigen</translation>
    </message>
    <message>
        <source>tooltip Gewichtungsbild</source>
        <translation>Das Gewichtungsbild dieser Belichtung in der Vorschau zeigen</translation>
    </message>
    <message>
        <source>tooltip Synthetisch checkbox</source>
        <translation>Eine synthetische Belichtung aus dem Master ableiten</translation>
    </message>
    <message>
        <source>tooltip Global weight slider</source>
        <translation>Wie stark diese Belichtung in die Fusion eingeht</translation>
    </message>
    <message>
        <source>tooltip EV slider</source>
        <translation>Macht diese Belichtung dunkler oder heller</translation>
    </message>
</context>
<context>
    <name>OrvBenchmarkWindow</name>
    <message>
        <source>Benchmark Window Title</source>
        <translation>Benchmark</translation>
    </message>
    <message>
        <source>Benchmark Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>tooltip BenchnarkWindow verlassen</source>
        <translation>Benchmark-Fenster verlassen</translation>
    </message>
</context>
<context>
    <name>Benchmark</name>
    <message>
        <source>Marks</source>
        <translation>Punkte</translation>
    </message>
</context>
<context>
    <name>OrvHistoryView</name>
    <message>
        <source>History Viewer</source>
        <translation>History-Betrachter</translation>
    </message>
    <message>
        <source>tooltip Histoyview ImageButton</source>
        <translation>Die geladenen Bilder anzeigen</translation>
    </message>
    <message>
        <source>tooltip Histoyview ProjectButton</source>
        <translation>Die gespeicherten Projekte anzeigen</translation>
    </message>
    <message>
        <source>Tooltip History Daysback</source>
        <translation>Nur die Einträge des gewählten Zeitraums anzeigen</translation>
    </message>
    <message>
        <source>tooltip History löschen</source>
        <translation>Die gesamte History löschen</translation>
    </message>
    <message>
        <source>tooltip History automatisch</source>
        <translation>Automatisch durch die Einträge schwenken</translation>
    </message>
    <message>
        <source>tooltip Historyview verlassen</source>
        <translation>History Viewer verlassen</translation>
    </message>
</context>
<context>
    <name>OrvOperatorDockWidget</name>
    <message>
        <source>HDR Presets</source>
        <translation>HDR-Vorgaben</translation>
    </message>
    <message>
        <source>OrvOperatorDockWidget acutix</source>
        <translation>&lt;p&gt;&lt;b&gt;HDR-Algorithmen&lt;/b&gt;: legen Sie fest, wie die Belichtungen einer Reihe zu einem Bild verschmolzen werden: Vorgabe, Glättung, Fusionsverfahren, Geisterbildkorrektur, Tiefenkarte und HDR-Dynamik.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>use local MTB</source>
        <translation>Lokale MTB verwenden</translation>
    </message>
    <message>
        <source>panorama checkbox</source>
        <translation>Panorama</translation>
    </message>
    <message>
        <source>HDR Preset Durchschintt</source>
        <translation>Durchschnitt</translation>
    </message>
    <message>
        <source>HDR Preset Entropie scharf</source>
        <translation>Entropie – scharf</translation>
    </message>
    <message>
        <source>HDR Preset Entropie normal</source>
        <translation>Entropie – normal</translation>
    </message>
    <message>
        <source>HDR Preset Entropie weich</source>
        <translation>Entropie – weich</translation>
    </message>
    <message>
        <source>HDR Preset Entropie sehr weich</source>
        <translation>Entropie – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset LumDist scharf</source>
        <translation>Helligkeitsabstand – scharf</translation>
    </message>
    <message>
        <source>HDR Preset LumDist normal</source>
        <translation>Helligkeitsabstand – normal</translation>
    </message>
    <message>
        <source>HDR Preset LumDist weich</source>
        <translation>Helligkeitsabstand – weich</translation>
    </message>
    <message>
        <source>HDR Preset LumDist sehr weich</source>
        <translation>Helligkeitsabstand – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset Farbmix scharf</source>
        <translation>Farbmix – scharf</translation>
    </message>
    <message>
        <source>HDR Preset Farbmix weich</source>
        <translation>Farbmix – weich</translation>
    </message>
    <message>
        <source>HDR Preset Farbmix sehr weich</source>
        <translation>Farbmix – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset LumEntr scharf</source>
        <translation>Helligkeitsentropie – scharf</translation>
    </message>
    <message>
        <source>HDR Preset LumEntr weich</source>
        <translation>Helligkeitsentropie – weich</translation>
    </message>
    <message>
        <source>HDR Preset LumEntr sehr weich</source>
        <translation>Helligkeitsentropie – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset LumRGB scharf</source>
        <translation>Helligkeit und RGB – scharf</translation>
    </message>
    <message>
        <source>HDR Preset LumRGB weich</source>
        <translation>Helligkeit und RGB – weich</translation>
    </message>
    <message>
        <source>HDR Preset LumRGB sehr weich</source>
        <translation>Helligkeit und RGB – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset linLum scharf</source>
        <translation>Lineare Helligkeit – scharf</translation>
    </message>
    <message>
        <source>HDR Preset linLum weich</source>
        <translation>Lineare Helligkeit – weich</translation>
    </message>
    <message>
        <source>HDR Preset linLum sehr weich</source>
        <translation>Lineare Helligkeit – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset logLum scharf</source>
        <translation>Logarithmische Helligkeit – scharf</translation>
    </message>
    <message>
        <source>HDR Preset logLum weich</source>
        <translation>Logarithmische Helligkeit – weich</translation>
    </message>
    <message>
        <source>HDR Preset logLum sehr weich</source>
        <translation>Logarithmische Helligkeit – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset quadLum scharf</source>
        <translation>Quadratische Helligkeit – scharf</translation>
    </message>
    <message>
        <source>HDR Preset quadLum weich</source>
        <translation>Quadratische Helligkeit – weich</translation>
    </message>
    <message>
        <source>HDR Preset quadLum sehr weich</source>
        <translation>Quadratische Helligkeit – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset Sat scharf</source>
        <translation>Sättigung – scharf</translation>
    </message>
    <message>
        <source>HDR Preset Sat weich</source>
        <translation>Sättigung – weich</translation>
    </message>
    <message>
        <source>HDR Preset Sat sehr weich</source>
        <translation>Sättigung – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset absDist scharf</source>
        <translation>Absoluter Abstand – scharf</translation>
    </message>
    <message>
        <source>HDR Preset absDist normal</source>
        <translation>Absoluter Abstand – normal</translation>
    </message>
    <message>
        <source>HDR Preset absDist weich</source>
        <translation>Absoluter Abstand – weich</translation>
    </message>
    <message>
        <source>HDR Preset absDist sehr weich</source>
        <translation>Absoluter Abstand – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset Detail scharf</source>
        <translation>Detail – scharf</translation>
    </message>
    <message>
        <source>HDR Preset Detail weich</source>
        <translation>Detail – weich</translation>
    </message>
    <message>
        <source>HDR Preset Detail sehr weich</source>
        <translation>Detail – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset rgbDetail scharf</source>
        <translation>RGB-Detail – scharf</translation>
    </message>
    <message>
        <source>HDR Preset rgbDetail weich</source>
        <translation>RGB-Detail – weich</translation>
    </message>
    <message>
        <source>HDR Preset rgbDetail sehr weich</source>
        <translation>RGB-Detail – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset RGBabsDist scharf</source>
        <translation>Absoluter RGB-Abstand – scharf</translation>
    </message>
    <message>
        <source>HDR Preset RGBabsDist normal</source>
        <translation>Absoluter RGB-Abstand – normal</translation>
    </message>
    <message>
        <source>HDR Preset RGBabsDist weich</source>
        <translation>Absoluter RGB-Abstand – weich</translation>
    </message>
    <message>
        <source>HDR Preset RGBabsDist sehr weich</source>
        <translation>Absoluter RGB-Abstand – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset MaxEntropie scharf</source>
        <translation>Maximale Entropie – scharf</translation>
    </message>
    <message>
        <source>HDR Preset MaxEntropie normal</source>
        <translation>Maximale Entropie – normal</translation>
    </message>
    <message>
        <source>HDR Preset MaxEntropie weich</source>
        <translation>Maximale Entropie – weich</translation>
    </message>
    <message>
        <source>HDR Preset MaxEntropie sehr weich</source>
        <translation>Maximale Entropie – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackMSE scharf</source>
        <translation>Fokusstapel MSE – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackMSE weich</source>
        <translation>Fokusstapel MSE – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackMSE sehr weich</source>
        <translation>Fokusstapel MSE – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackMCE scharf</source>
        <translation>Fokusstapel MCE – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackMCE weich</source>
        <translation>Fokusstapel MCE – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackMCE sehr weich</source>
        <translation>Fokusstapel MCE – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackPMSE scharf</source>
        <translation>Fokusstapel PMSE – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackPMSE weich</source>
        <translation>Fokusstapel PMSE – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackPMSE sehr weich</source>
        <translation>Fokusstapel PMSE – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackPMCE scharf</source>
        <translation>Fokusstapel PMCE – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackPMCE weich</source>
        <translation>Fokusstapel PMCE – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackPMCE sehr weich</source>
        <translation>Fokusstapel PMCE – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackRGB scharf</source>
        <translation>Fokusstapel RGB – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackRGB weich</source>
        <translation>Fokusstapel RGB – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackRGB sehr weich</source>
        <translation>Fokusstapel RGB – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackVar scharf</source>
        <translation>Fokusstapel Varianz – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackVar weich</source>
        <translation>Fokusstapel Varianz – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackVar sehr weich</source>
        <translation>Fokusstapel Varianz – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackLin scharf</source>
        <translation>Fokusstapel linear – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackLin weich</source>
        <translation>Fokusstapel linear – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackLin sehr weich</source>
        <translation>Fokusstapel linear – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackLum scharf</source>
        <translation>Fokusstapel Helligkeit – scharf</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackLum weich</source>
        <translation>Fokusstapel Helligkeit – weich</translation>
    </message>
    <message>
        <source>HDR Preset FocusStackLum sehr weich</source>
        <translation>Fokusstapel Helligkeit – sehr weich</translation>
    </message>
    <message>
        <source>HDR Preset DetailRemoveMedian scharf</source>
        <translation>Detail ohne Median – scharf</translation>
    </message>
    <message>
        <source>HDR Preset DetailRemoveMedian normal</source>
        <translation>Detail ohne Median – normal</translation>
    </message>
    <message>
        <source>HDR Preset DetailRemoveMedian weich</source>
        <translation>Detail ohne Median – weich</translation>
    </message>
    <message>
        <source>HDR Preset DetailRevealLUM scharf</source>
        <translation>Detail aus Helligkeit – scharf</translation>
    </message>
    <message>
        <source>HDR Preset DetailRevealLUM normal</source>
        <translation>Detail aus Helligkeit – normal</translation>
    </message>
    <message>
        <source>HDR Preset DetailRevealLUM weich</source>
        <translation>Detail aus Helligkeit – weich</translation>
    </message>
    <message>
        <source>tooltip HDRPreset Groupbox</source>
        <translation>Fertige Kombinationen aus Fusionsverfahren und Glättung für typische Belichtungsreihen.</translation>
    </message>
    <message>
        <source>tooltip HDRSmoothing Groupbox</source>
        <translation>Wie stark die Gewichte der Belichtungen geglättet werden: scharf erhält feine Übergänge, weich vermeidet Lichthöfe.</translation>
    </message>
    <message>
        <source>tooltip HDRFusion Groupbox</source>
        <translation>Wie die Belichtungen der Reihe zu einem Bild verschmolzen werden.</translation>
    </message>
    <message>
        <source>tooltip 32-Bit HDR</source>
        <translation>Verschmilzt die Belichtungen mit 32-Bit-Genauigkeit.</translation>
    </message>
    <message>
        <source>tooltip 64-Bit ultra HDR</source>
        <translation>Verschmilzt die Belichtungen mit 64-Bit-Genauigkeit für den größten Tonwertumfang.</translation>
    </message>
    <message>
        <source>tooltip HDRFusion Metric Combobox</source>
        <translation>Die Art der Szene, auf die die Gewichte der Fusion abgestimmt sind.</translation>
    </message>
    <message>
        <source>tooltip HDRFusion Combobox</source>
        <translation>Die diskrete Fusion nimmt für jeden Bereich die beste Belichtung; die integrale Fusion mischt alle Belichtungen stufenlos.</translation>
    </message>
    <message>
        <source>RAW DeGhost Groupbox</source>
        <translation>Entfernt Geisterbilder: Motive, die sich zwischen den Belichtungen bewegt haben.</translation>
    </message>
    <message>
        <source>tooltip use local MTB</source>
        <translation>Erkennt Bewegung bereichsweise mit einer Schwellwert-Bitmap statt über das ganze Bild.</translation>
    </message>
    <message>
        <source>LocalMTB Method</source>
        <translation>Die Art der Bewegung, nach der die bereichsweise Erkennung sucht.</translation>
    </message>
    <message>
        <source>RAW DeGhost Slider Intensität</source>
        <translation>Wie stark bewegte Bereiche aus einer einzigen Belichtung genommen werden.</translation>
    </message>
    <message>
        <source>RAW DeGhost Slider Schärfe</source>
        <translation>Wie scharf die Grenze zwischen korrigierten und unveränderten Bereichen ist.</translation>
    </message>
    <message>
        <source>tooltip panorama checkbox</source>
        <translation>Behandelt die Reihe als Panorama, dessen linker und rechter Rand zusammengehören.</translation>
    </message>
    <message>
        <source>tooltip Tiefenkarte invertieren checkbox</source>
        <translation>Vertauscht nah und fern in der Tiefenkarte.</translation>
    </message>
    <message>
        <source>Tooltip Depthmap Smooth Slider</source>
        <translation>Wie stark die Tiefenkarte geglättet wird.</translation>
    </message>
    <message>
        <source>tooltip Tiefenkarte speichern button</source>
        <translation>Speichert die Tiefenkarte als Bild.</translation>
    </message>
    <message>
        <source>HDR Dynamik Slider Tooltip</source>
        <translation>Verdichtet den Tonwertumfang des verschmolzenen Bildes.</translation>
    </message>
    <message>
        <source>Tooltip Sigmoid Hochkontrast Button</source>
        <translation>Eine steile Kurve mit starkem Kontrast.</translation>
    </message>
    <message>
        <source>Tooltip Sigmoid Optimal Button</source>
        <translation>Eine ausgewogene Verdichtung des Tonwertumfangs.</translation>
    </message>
    <message>
        <source>Tooltip Sigmoid Komprimiert Button</source>
        <translation>Eine starke Verdichtung, die die Schatten aufhellt und die Lichter hält.</translation>
    </message>
    <message>
        <source>tooltip HDR Dynamik Label Tooltip</source>
        <translation>Die eingestellte Verdichtungskurve.</translation>
    </message>
    <message>
        <source>tooltip HDR Dynamik anzeige</source>
        <translation>Der Dynamikumfang der Reihe.</translation>
    </message>
    <message>
        <source>tooltip Abschließen and Export to LR</source>
        <translation>Schließt die Bearbeitung ab und gibt das Ergebnis an Lightroom zurück.</translation>
    </message>
    <message>
        <source>tooltip Abschließen and Export to Photoshop</source>
        <translation>Schließt die Bearbeitung ab und gibt das Ergebnis an Photoshop zurück.</translation>
    </message>
    <message>
        <source>tooltip Abschließen and Export to Photoshop Elements</source>
        <translation>Schließt die Bearbeitung ab und gibt das Ergebnis an Photoshop Elements zurück.</translation>
    </message>
    <message>
        <source>tooltip Export Abbrechen</source>
        <translation>Beendet das Programm, ohne ein Ergebnis zurückzugeben.</translation>
    </message>
</context>
<context>
    <name>CExposureSeries</name>
    <message>
        <source>Projekt could not be loaded</source>
        <translation>Das Projekt konnte nicht geladen werden</translation>
    </message>
</context>
<context>
    <name>PPOperators.xml</name>
    <message>
        <source>tooltip TM Radius</source>
        <translation>Größe der Bereiche, deren Kontrast die Dynamikkompression ausgleicht.</translation>
    </message>
    <message>
        <source>tooltip TM Intensität</source>
        <translation>Stärke der Dynamikkompression.</translation>
    </message>
    <message>
        <source>tooltip TM Lichtkompression</source>
        <translation>Wie stark helle Bereiche verdichtet werden.</translation>
    </message>
    <message>
        <source>tooltip TM Makrodetail</source>
        <translation>Betonung großer Strukturen.</translation>
    </message>
    <message>
        <source>tooltip TM Mikrodetail</source>
        <translation>Betonung feiner Strukturen.</translation>
    </message>
    <message>
        <source>tooltip TM Maskierung</source>
        <translation>Wie weit gleichmäßige Flächen von der Wirkung ausgenommen werden.</translation>
    </message>
    <message>
        <source>tooltip LayerEffekt Combo</source>
        <translation>Wie das Ergebnis des Operators mit dem Bild darunter verrechnet wird.</translation>
    </message>
    <message>
        <source>tooltip Geometry</source>
        <translation>Der Bildbereich, auf den der Operator wirkt.</translation>
    </message>
    <message>
        <source>tooltip EH GradientSharpen Radius</source>
        <translation>Breite der Kanten, die geschärft werden.</translation>
    </message>
    <message>
        <source>tooltip EH GradientSharpen Stärke</source>
        <translation>Stärke der Schärfung.</translation>
    </message>
    <message>
        <source>tooltip EH GradientSharpen Glättung</source>
        <translation>Glättet gleichmäßige Flächen, während die Kanten geschärft werden.</translation>
    </message>
    <message>
        <source>tooltip EH GradientSharpen Artefakt</source>
        <translation>Unterdrückt Lichthöfe und andere Artefakte an starken Kanten.</translation>
    </message>
    <message>
        <source>tooltip EH GradientSharpen Rauschen</source>
        <translation>Verhindert, dass Bildrauschen mitgeschärft wird.</translation>
    </message>
    <message>
        <source>tooltip EH GradientSharpen Farbkorrektur</source>
        <translation>Hält die Farben geschärfter Kanten farbtreu.</translation>
    </message>
    <message>
        <source>tooltip MP_calcPixelTMfattal</source>
        <translation>Verdichtet den Helligkeitsumfang des Bildes und erhält dabei den lokalen Kontrast.</translation>
    </message>
    <message>
        <source>tooltip MP_calcPixelGradientSharpen</source>
        <translation>Schärft Kanten angepasst, ohne das Rauschen zu verstärken.</translation>
    </message>
</context>
<context>
    <name>HDROperators.xml</name>
    <message>
        <source>tooltip Radius</source>
        <translation>Größe der Bereiche, über die die Belichtungen gewichtet werden.</translation>
    </message>
    <message>
        <source>tooltip Halo Anpassung</source>
        <translation>Verringert helle und dunkle Säume an starken Kanten.</translation>
    </message>
    <message>
        <source>tooltip Entrauschung</source>
        <translation>Wie stark Rauschen beim Verschmelzen verringert wird.</translation>
    </message>
    <message>
        <source>tooltip Nacht-Tag</source>
        <translation>Verschiebt die Gewichtung zu den dunkleren oder den helleren Belichtungen.</translation>
    </message>
    <message>
        <source>tooltip Glättung</source>
        <translation>Wie weich die Belichtungen ineinander übergehen.</translation>
    </message>
</context>
<context>
    <name>CCompareDockWidget</name>
    <message>
        <source>Compare Window</source>
        <translation>Vergleichsfenster</translation>
    </message>
    <message>
        <source>tooltip Compare Window Vertikal</source>
        <translation>Senkrechte Teilung: vorher links, nachher rechts</translation>
    </message>
    <message>
        <source>tooltip Compare Window Horizontal</source>
        <translation>Waagerechte Teilung: vorher oben, nachher unten</translation>
    </message>
    <message>
        <source>tooltip Compare Window Diagonal1</source>
        <translation>Schräge Teilung von rechts oben nach links unten</translation>
    </message>
    <message>
        <source>tooltip Compare Window Diagonal2</source>
        <translation>Schräge Teilung von links oben nach rechts unten</translation>
    </message>
    <message>
        <source>tooltip Compare Window Buffer Flip</source>
        <translation>Die beiden Seiten tauschen</translation>
    </message>
    <message>
        <source>tooltip Compare Window Luminance Toggle</source>
        <translation>Einen Helligkeitsbereich im Bild markieren</translation>
    </message>
    <message>
        <source>tooltip Compare Window Luminance Mode</source>
        <translation>Welche Helligkeiten markiert werden: um beide Schwellen, zwischen ihnen oder außerhalb</translation>
    </message>
    <message>
        <source>tooltip Compare Window Luminance Thresholds</source>
        <translation>Untere und obere Helligkeitsschwelle; die Griffe ziehen, ein Doppelklick setzt einen Griff zurück</translation>
    </message>
</context>
<context>
    <name>OrvAlgorithmBrowser</name>
    <message>
        <source>tooltip VariantenBrowser schließen</source>
        <translation>Schließt den Varianten-Browser, ohne eine Variante zu wählen</translation>
    </message>
</context>
<context>
    <name>OrvAboutWindow</name>
    <message>
        <source>ACUTIX About copyright text &amp; links</source>
        <translation>&lt;/H4&gt;&lt;p&gt;&amp;#169; 2026 Velmora. Alle Rechte vorbehalten.&lt;/p&gt;&lt;p&gt;Acutix schärft, entrauscht und vollendet Ihre Fotos.&lt;/p&gt;&lt;p&gt;&lt;a href="CODE_HOMEPAGEURL"&gt;CODE_HOMEPAGEURL&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About Groupbox Credits</source>
        <translation>Danksagung</translation>
    </message>
    <message>
        <source>About Groupbox License</source>
        <translation>Lizenzen</translation>
    </message>
    <message>
        <source>About Groupbox Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>About License Liste</source>
        <translation>&lt;ul&gt;&lt;li&gt;Qt 6: GNU Lesser General Public License, Version 3&lt;/li&gt;&lt;li&gt;FreeImage: FreeImage Public License, Version 1.0&lt;/li&gt;&lt;li&gt;LibTIFF: LibTIFF-Lizenz (BSD-artig)&lt;/li&gt;&lt;li&gt;libjpeg-turbo: IJG-Lizenz und modifizierte BSD-Lizenz; libpng: PNG-Reference-Library-Lizenz&lt;/li&gt;&lt;li&gt;LibRaw: GNU LGPL 2.1 oder CDDL 1.0; OpenEXR: BSD 3-Klausel; OpenJPEG: BSD 2-Klausel; libwebp: BSD 3-Klausel&lt;/li&gt;&lt;li&gt;zlib: zlib-Lizenz&lt;/li&gt;&lt;li&gt;OpenCL-Header: Apache License 2.0&lt;/li&gt;&lt;/ul&gt;&lt;p&gt;Die Lizenztexte finden Sie unter &lt;a href="https://www.gnu.org/licenses/lgpl-3.0.html"&gt;gnu.org&lt;/a&gt; und &lt;a href="https://freeimage.sourceforge.io/freeimage-license.txt"&gt;freeimage.sourceforge.io&lt;/a&gt;.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>About credits Liste</source>
        <translation>&lt;p&gt;Acutix verwendet:&lt;/p&gt;&lt;ul&gt;&lt;li&gt;Qt 6 (Core, Gui, Widgets, Concurrent) &amp;#8211; The Qt Company und Mitwirkende&lt;/li&gt;&lt;li&gt;FreeImage 3.18 &amp;#8211; das FreeImage-Projekt, mit den Bibliotheken, mit denen es Bilddateien liest und schreibt: LibTIFF, libjpeg-turbo, libpng, LibRaw, OpenEXR, OpenJPEG und libwebp&lt;/li&gt;&lt;li&gt;zlib &amp;#8211; Jean-loup Gailly und Mark Adler&lt;/li&gt;&lt;li&gt;OpenCL-Header &amp;#8211; The Khronos Group; die OpenCL-Bibliothek des Systems wird zur Laufzeit geladen&lt;/li&gt;&lt;/ul&gt;</translation>
    </message>
    <message>
        <source>About verlassen</source>
        <translation>Fenster „Über Acutix“ schließen</translation>
    </message>
</context>
<context>
    <name>OrvGradientWindow</name>
    <message>
        <source>Select a Gradient Preset</source>
        <translation>Verlaufsvorlage auswählen</translation>
    </message>
    <message>
        <source>Tooltip GradientButtonPreset auswählen</source>
        <translation>Diese Verlaufsvorlage wählen</translation>
    </message>
</context>
<context>
    <name>OrvStyleSelectWindow</name>
    <message>
        <source>Tooltip ColorSelectLabel</source>
        <translation>Klicken oder ziehen Sie im Farbfeld, um die Farbe der Oberfläche zu wählen</translation>
    </message>
    <message>
        <source>Tooltip ColorLabel</source>
        <translation>Die gewählte Farbe</translation>
    </message>
    <message>
        <source>Tooltip helles Design</source>
        <translation>Zeigt die helleren Farben des Farbfelds</translation>
    </message>
    <message>
        <source>Tooltip rundes Design</source>
        <translation>Abgerundete Ecken für Fenster, Knöpfe und Regler</translation>
    </message>
    <message>
        <source>tooltip Übernehmen</source>
        <translation>Übernimmt die gewählte Farbe und Form</translation>
    </message>
    <message>
        <source>tooltip Verwerfen</source>
        <translation>Schließt das Fenster, ohne etwas zu ändern</translation>
    </message>
</context>
<context>
    <name>OrvStatisticWindow</name>
    <message>
        <source>Statistic Window Title</source>
        <translation>Nutzungsstatistik</translation>
    </message>
    <message>
        <source>Statistic Exit</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>tooltip StatistikWindow verlassen</source>
        <translation>Schließt die Nutzungsstatistik</translation>
    </message>
</context>
<context>
    <name>CTextureSelector</name>
    <message>
        <source>Texture Selector</source>
        <translation>Texturauswahl</translation>
    </message>
</context>
<context>
    <name>OrvRawformatWindow</name>
    <message>
        <source>Rawformat Window Title</source>
        <translation>Unterstützte RAW-Kameras</translation>
    </message>
    <message>
        <source>Tooltip Hersteller wählen</source>
        <translation>Zeigt nur die Kameras eines Herstellers</translation>
    </message>
    <message>
        <source>Tooltip Rawformat im Browser öffnen</source>
        <translation>Öffnet die Kameraliste im Webbrowser</translation>
    </message>
    <message>
        <source>Rawformat Window verlassen</source>
        <translation>Schließt die Kameraliste</translation>
    </message>
    <message>
        <source>Rawformat Title</source>
        <translation>Unterstützte RAW-Kameras</translation>
    </message>
</context>
<context>
    <name>OrvShortcutWindow</name>
    <message>
        <source>Shortcut Window Title</source>
        <translation>Tastaturkürzel</translation>
    </message>
    <message>
        <source>Shortcut Title</source>
        <translation>Tastaturkürzel</translation>
    </message>
    <message>
        <source>Tooltip im Browser öffnen</source>
        <translation>Öffnet die Übersicht im Webbrowser</translation>
    </message>
    <message>
        <source>Shortcut Window verlassen</source>
        <translation>Schließt die Tastaturkürzel</translation>
    </message>
    <message>
        <source>Category [Menu]</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Category [Other]</source>
        <translation>Hauptfenster</translation>
    </message>
    <message>
        <source>Category [RawModule]</source>
        <translation>RAW-Anpassung</translation>
    </message>
    <message>
        <source>Category [HistoryViewer]</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Category [SelectivePainter]</source>
        <translation>Selektives Malen</translation>
    </message>
    <message>
        <source>Category [StencilPainter]</source>
        <translation>Stempelwerkzeug</translation>
    </message>
    <message>
        <source>Category [CropWindow]</source>
        <translation>Beschneiden</translation>
    </message>
    <message>
        <source>KEY_PgU</source>
        <translation>Bild auf</translation>
    </message>
    <message>
        <source>KEY_PgD</source>
        <translation>Bild ab</translation>
    </message>
    <message>
        <source>KEY_Up</source>
        <translation>Pfeil hoch</translation>
    </message>
    <message>
        <source>KEY_Down</source>
        <translation>Pfeil runter</translation>
    </message>
    <message>
        <source>KEY_Left</source>
        <translation>Pfeil links</translation>
    </message>
    <message>
        <source>KEY_Right</source>
        <translation>Pfeil rechts</translation>
    </message>
    <message>
        <source>KEY_Shift</source>
        <translation>Umschalt</translation>
    </message>
    <message>
        <source>KEY_Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>KEY_Ctrl</source>
        <translation>Strg</translation>
    </message>
    <message>
        <source>KEY_Del</source>
        <translation>Entf</translation>
    </message>
    <message>
        <source>KEY_Space</source>
        <translation>Leertaste</translation>
    </message>
    <message>
        <source>KEY_Enter</source>
        <translation>Eingabe</translation>
    </message>
    <message>
        <source>KEY_Home</source>
        <translation>Pos1</translation>
    </message>
    <message>
        <source>KEY_End</source>
        <translation>Ende</translation>
    </message>
    <message>
        <source>[Menu]newprojectact</source>
        <translation>Startseite</translation>
    </message>
    <message>
        <source>[Menu]openProjectAct</source>
        <translation>Projekt öffnen</translation>
    </message>
    <message>
        <source>[Menu]saveProjectAct</source>
        <translation>Projekt speichern</translation>
    </message>
    <message>
        <source>[Menu]saveProjectAsAct</source>
        <translation>Projekt speichern unter</translation>
    </message>
    <message>
        <source>[Menu]loadImageAct</source>
        <translation>Bilder laden</translation>
    </message>
    <message>
        <source>[Menu]loadExposureLatitudeAct</source>
        <translation>Belichtungsreihe laden</translation>
    </message>
    <message>
        <source>[Menu]saveResultImageAct</source>
        <translation>Ergebnisbild speichern</translation>
    </message>
    <message>
        <source>[Menu]sendResultImageToAct</source>
        <translation>Ergebnisbild senden an</translation>
    </message>
    <message>
        <source>[Menu]exportExposureSeriesAct</source>
        <translation>Belichtungsreihe exportieren</translation>
    </message>
    <message>
        <source>[Menu]createExposureSeriesAct</source>
        <translation>Belichtungsreihe erzeugen</translation>
    </message>
    <message>
        <source>[Menu]setUndoAct</source>
        <translation>Undopunkt setzen</translation>
    </message>
    <message>
        <source>[Menu]getUndoAct</source>
        <translation>Undopunkt holen</translation>
    </message>
    <message>
        <source>[Menu]timelineWindowAct</source>
        <translation>Timeline</translation>
    </message>
    <message>
        <source>[Menu]exitAct</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>[Menu]rawModuleAct</source>
        <translation>RAW-Anpassung</translation>
    </message>
    <message>
        <source>[Menu]postProcessingAct</source>
        <translation>Tonemapping/Post-Processing</translation>
    </message>
    <message>
        <source>[Menu]rawDevelopmentAct</source>
        <translation>RAW-Entwicklung</translation>
    </message>
    <message>
        <source>[Menu]restoreDefaultWindowStateAct</source>
        <translation>Fenster zurücksetzen</translation>
    </message>
    <message>
        <source>[Menu]propertiesAct</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>[Menu]batchProcessingAct</source>
        <translation>Stapelverarbeitung</translation>
    </message>
    <message>
        <source>[Menu]homepageAct</source>
        <translation>Homepage</translation>
    </message>
    <message>
        <source>[Menu]helpAct</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>[Menu]aboutAct</source>
        <translation>Über Acutix</translation>
    </message>
    <message>
        <source>[Menu]showExifAct</source>
        <translation>Exif</translation>
    </message>
    <message>
        <source>[Menu]showHistogramMenuAct</source>
        <translation>Histogramm</translation>
    </message>
    <message>
        <source>[Menu]showFullscreenAct</source>
        <translation>Interface ein/ausblenden</translation>
    </message>
    <message>
        <source>[Menu]frameColorAct</source>
        <translation>Rahmenfarbe</translation>
    </message>
    <message>
        <source>[Other]zoomIn</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>[Other]zoomOut</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>[Other]zoomActualSize</source>
        <translation>Originalgröße</translation>
    </message>
    <message>
        <source>[Other]magnifierLock</source>
        <translation>Lupe festhalten</translation>
    </message>
    <message>
        <source>[RawModule]zoomIn</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>[RawModule]zoomOut</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>[HistoryViewer]previousPage</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <source>[HistoryViewer]nextPage</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>[HistoryViewer]toStart</source>
        <translation>Zum Anfang</translation>
    </message>
    <message>
        <source>[HistoryViewer]toEnd</source>
        <translation>Zum Ende</translation>
    </message>
    <message>
        <source>[HistoryViewer]toPrev</source>
        <translation>Vorheriger Eintrag</translation>
    </message>
    <message>
        <source>[HistoryViewer]toNext</source>
        <translation>Nächster Eintrag</translation>
    </message>
    <message>
        <source>[SelectivePainter]zoomIn</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>[SelectivePainter]zoomOut</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>[SelectivePainter]zoom1To1</source>
        <translation>Zoom 1:1</translation>
    </message>
    <message>
        <source>[SelectivePainter]paintModeAdd</source>
        <translation>Malen: hinzufügen</translation>
    </message>
    <message>
        <source>[SelectivePainter]paintModeAddClip</source>
        <translation>Malen: an Kanten hinzufügen</translation>
    </message>
    <message>
        <source>[SelectivePainter]paintModeSubtract</source>
        <translation>Malen: entfernen</translation>
    </message>
    <message>
        <source>[SelectivePainter]paintModeSubtractClip</source>
        <translation>Malen: an Kanten entfernen</translation>
    </message>
    <message>
        <source>[SelectivePainter]paintModeSmooth</source>
        <translation>Malen: glätten</translation>
    </message>
    <message>
        <source>[SelectivePainter]paintModeFill</source>
        <translation>Malen: füllen</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushModeFill</source>
        <translation>Pinsel: füllen</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushModeRaycast</source>
        <translation>Pinsel: Strahlen</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushSizeMinusB</source>
        <translation>Pinsel kleiner</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushSizePlusB</source>
        <translation>Pinsel größer</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushOpacityMinus</source>
        <translation>Deckkraft verringern</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushOpacityPlus</source>
        <translation>Deckkraft erhöhen</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushEdgeDetectMinus</source>
        <translation>Kantenerkennung verringern</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushEdgeDetectPlus</source>
        <translation>Kantenerkennung erhöhen</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushSoftnessMinus</source>
        <translation>Pinsel härter</translation>
    </message>
    <message>
        <source>[SelectivePainter]brushSoftnessPlus</source>
        <translation>Pinsel weicher</translation>
    </message>
    <message>
        <source>[SelectivePainter]undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>[SelectivePainter]toggleMaskOpacity</source>
        <translation>Maskendeckkraft umschalten</translation>
    </message>
    <message>
        <source>[StencilPainter]zoomIn</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>[StencilPainter]zoomOut</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>[StencilPainter]moveLeft</source>
        <translation>Nach links</translation>
    </message>
    <message>
        <source>[StencilPainter]moveRight</source>
        <translation>Nach rechts</translation>
    </message>
    <message>
        <source>[StencilPainter]moveUp</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>[StencilPainter]moveDown</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>[StencilPainter]selectPrevious</source>
        <translation>Vorherigen wählen</translation>
    </message>
    <message>
        <source>[StencilPainter]selectNext</source>
        <translation>Nächsten wählen</translation>
    </message>
    <message>
        <source>[StencilPainter]enableStencils</source>
        <translation>Stempel ein/aus</translation>
    </message>
    <message>
        <source>[StencilPainter]newStencil</source>
        <translation>Neuer Stempel</translation>
    </message>
    <message>
        <source>[StencilPainter]deleteSelected</source>
        <translation>Auswahl löschen</translation>
    </message>
    <message>
        <source>[StencilPainter]sizePlus</source>
        <translation>Größer</translation>
    </message>
    <message>
        <source>[StencilPainter]sizeMinus</source>
        <translation>Kleiner</translation>
    </message>
    <message>
        <source>[CropWindow]moveLeft</source>
        <translation>Nach links</translation>
    </message>
    <message>
        <source>[CropWindow]moveRight</source>
        <translation>Nach rechts</translation>
    </message>
    <message>
        <source>[CropWindow]moveUp</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>[CropWindow]moveDown</source>
        <translation>Nach unten</translation>
    </message>
</context>
<context>
    <name>CSequencePlayer</name>
    <message>
        <source>Sequence Player</source>
        <translation>Bildsequenz-Player</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Enable Image Blend</source>
        <translation>Benachbarte Belichtungen überblenden</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Weight Blend</source>
        <translation>Wie stark die Gewichte der Fusion im Bild erscheinen</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Mode PingPong</source>
        <translation>Hin und her abspielen</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Mode Forward</source>
        <translation>Vorwärts abspielen</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Mode Backward</source>
        <translation>Rückwärts abspielen</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Play Pause</source>
        <translation>Abspielen oder anhalten</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Speed</source>
        <translation>Abspielgeschwindigkeit</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Defaults</source>
        <translation>Zurück zu den Standardeinstellungen</translation>
    </message>
    <message>
        <source>tooltip Sequence Player Window Close</source>
        <translation>Den Bildsequenz Player schließen</translation>
    </message>
</context>
<context>
    <name>QWidget</name>
    <message>
        <source>Pipette</source>
        <translation>Farbe aus dem Bild aufnehmen</translation>
    </message>
    <message>
        <source>eSplEffect centered</source>
        <translation>Zentriert</translation>
    </message>
    <message>
        <source>eSplEffect constant low</source>
        <translation>Konstant niedrig</translation>
    </message>
    <message>
        <source>eSplEffect custom</source>
        <translation>Eigene Kurve</translation>
    </message>
    <message>
        <source>eSplEffect cut extremes</source>
        <translation>Extreme abschneiden</translation>
    </message>
    <message>
        <source>eSplEffect extremes</source>
        <translation>Extreme</translation>
    </message>
    <message>
        <source>eSplEffect flat</source>
        <translation>Gleichmäßig</translation>
    </message>
    <message>
        <source>eSplEffect lights</source>
        <translation>Lichter</translation>
    </message>
    <message>
        <source>eSplEffect midtones</source>
        <translation>Mitteltöne</translation>
    </message>
    <message>
        <source>eSplEffect protect light</source>
        <translation>Lichter schützen</translation>
    </message>
    <message>
        <source>eSplEffect protect light&amp;shadow</source>
        <translation>Lichter und Schatten schützen</translation>
    </message>
    <message>
        <source>eSplEffect protect shadow</source>
        <translation>Schatten schützen</translation>
    </message>
    <message>
        <source>eSplEffect shadows</source>
        <translation>Schatten</translation>
    </message>
    <message>
        <source>eSplGradation Artwork</source>
        <translation>Kunstwerk</translation>
    </message>
    <message>
        <source>eSplGradation bright light</source>
        <translation>Helles Licht</translation>
    </message>
    <message>
        <source>eSplGradation compress</source>
        <translation>Komprimieren</translation>
    </message>
    <message>
        <source>eSplGradation compress intense</source>
        <translation>Stark komprimieren</translation>
    </message>
    <message>
        <source>eSplGradation custom</source>
        <translation>Eigene Kurve</translation>
    </message>
    <message>
        <source>eSplGradation deep shadow</source>
        <translation>Tiefe Schatten</translation>
    </message>
    <message>
        <source>eSplGradation expand</source>
        <translation>Spreizen</translation>
    </message>
    <message>
        <source>eSplGradation inverted</source>
        <translation>Umgekehrt</translation>
    </message>
    <message>
        <source>eSplGradation linear</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>eSplGradation over exposed</source>
        <translation>Überbelichtet</translation>
    </message>
    <message>
        <source>eSplGradation overexpand</source>
        <translation>Überspreizt</translation>
    </message>
    <message>
        <source>eSplGradation under exposed</source>
        <translation>Unterbelichtet</translation>
    </message>
    <message>
        <source>tooltip Position Picker Position Pick Button</source>
        <translation>Position durch einen Klick ins Bild wählen</translation>
    </message>
    <message>
        <source>tooltip SplineFromClipboard</source>
        <translation>Kurve aus der Zwischenablage der Kurven übernehmen</translation>
    </message>
    <message>
        <source>tooltip SplineToClipboard</source>
        <translation>Kurve in die Zwischenablage der Kurven kopieren</translation>
    </message>
    <message>
        <source>Die Datei &quot;%1&quot; enthält keine gültige Kurve. Die Kurve bleibt unverändert.</source>
        <translation>Die Datei &quot;%1&quot; enthält keine gültige Kurve. Die Kurve bleibt unverändert.</translation>
    </message>
    <message>
        <source>Kurvendatei einladen</source>
        <translation>Kurvendatei einladen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>tooltip LoadSpline</source>
        <translation>Kurve aus einer Datei laden</translation>
    </message>
    <message>
        <source>tooltip SaveSpline</source>
        <translation>Kurve in einer Datei speichern</translation>
    </message>
</context>
<context>
    <name>_QListWidget</name>
    <message>
        <source>m_pFilterAllActivateAct</source>
        <translation>alle einschalten</translation>
    </message>
    <message>
        <source>m_pFilterAllToggleAct</source>
        <translation>alle bis hier einschalten</translation>
    </message>
    <message>
        <source>m_pFilterAllSingleAct</source>
        <translation>nur diesen einschalten</translation>
    </message>
    <message>
        <source>m_pFilterAllDeactivateAct</source>
        <translation>alle ausschalten</translation>
    </message>
</context>
<context>
    <name>OrvWelcomeWindow</name>
    <message>
        <source>tooltip Checkbox immer anzeigen</source>
        <translation>Dieses Fenster bei jedem Programmstart anzeigen</translation>
    </message>
    <message>
        <source>Welcome verlassen</source>
        <translation>Das Willkommensfenster schließen</translation>
    </message>
</context>
<context>
    <name>OrvPanoramaView</name>
    <message>
        <source>Panorama Viewer</source>
        <translation>Panorama-Betrachter</translation>
    </message>
    <message>
        <source>Panorama Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>tooltip Panoramaview reset</source>
        <translation>Zurück zur Anfangsansicht</translation>
    </message>
    <message>
        <source>tooltip Panoramaview MouseVertikalInvert</source>
        <translation>Vertikale Zugrichtung umkehren</translation>
    </message>
    <message>
        <source>tooltip Panoramaview MouseHorizontalInvert</source>
        <translation>Horizontale Zugrichtung umkehren</translation>
    </message>
    <message>
        <source>Panorama Automatic</source>
        <translation>Rundgang</translation>
    </message>
    <message>
        <source>tooltip Panoramaview automatic</source>
        <translation>Die Ansicht bewegt sich von selbst</translation>
    </message>
    <message>
        <source>Panorama Exit</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>tooltip Panoramaview verlassen</source>
        <translation>Den Panorama Viewer schließen</translation>
    </message>
</context>
<context>
    <name>OrvRAWDevelopmentWindow</name>
    <message>
        <source>1st order BSpline</source>
        <translation>B-Spline 1. Ordnung</translation>
    </message>
    <message>
        <source>bilinear</source>
        <translation>bilinear</translation>
    </message>
    <message>
        <source>cubic bspline</source>
        <translation>kubischer B-Spline</translation>
    </message>
    <message>
        <source>cubic</source>
        <translation>kubisch</translation>
    </message>
    <message>
        <source>O-Spline</source>
        <translation>O-Spline</translation>
    </message>
    <message>
        <source>sinc filter</source>
        <translation>Sinc-Filter</translation>
    </message>
    <message>
        <source>Colorspace sRGB</source>
        <translation>sRGB</translation>
    </message>
    <message>
        <source>Colorspace Adobe RGB</source>
        <translation>Adobe RGB</translation>
    </message>
    <message>
        <source>Colorspace ProPhoto RGB</source>
        <translation>ProPhoto RGB</translation>
    </message>
    <message>
        <source>Colorspace Apple RGB</source>
        <translation>Apple RGB</translation>
    </message>
    <message>
        <source>Colorspace Best RGB</source>
        <translation>Best RGB</translation>
    </message>
    <message>
        <source>Colorspace Wide Gamut RGB</source>
        <translation>Wide Gamut RGB</translation>
    </message>
    <message>
        <source>Colorspace Colormatch RGB</source>
        <translation>ColorMatch RGB</translation>
    </message>
    <message>
        <source>Colorspace NTSC RGB</source>
        <translation>NTSC RGB</translation>
    </message>
    <message>
        <source>Colorspace PAL/SECAM RGB</source>
        <translation>PAL/SECAM RGB</translation>
    </message>
    <message>
        <source>Colorspace Beta RGB</source>
        <translation>Beta RGB</translation>
    </message>
    <message>
        <source>Colorspace Bruce RGB</source>
        <translation>Bruce RGB</translation>
    </message>
    <message>
        <source>Colorspace CIE RGB</source>
        <translation>CIE RGB</translation>
    </message>
    <message>
        <source>Colorspace Don RGB 4</source>
        <translation>Don RGB 4</translation>
    </message>
    <message>
        <source>Colorspace ECI RGB</source>
        <translation>ECI RGB</translation>
    </message>
    <message>
        <source>Colorspace Ekta Space PS5</source>
        <translation>Ekta Space PS5</translation>
    </message>
    <message>
        <source>Colorspace SMPTE-C RGB</source>
        <translation>SMPTE-C RGB</translation>
    </message>
    <message>
        <source>Interpolation keine</source>
        <translation>keine Interpolation</translation>
    </message>
    <message>
        <source>Interpolation linear</source>
        <translation>lineare Interpolation</translation>
    </message>
    <message>
        <source>Interpolation quadratisch</source>
        <translation>quadratische Interpolation</translation>
    </message>
    <message>
        <source>Interpolation kubisch</source>
        <translation>kubische Interpolation</translation>
    </message>
    <message>
        <source>Interpolation S-Kurve</source>
        <translation>S-Kurve</translation>
    </message>
    <message>
        <source>Interpolation S-Kurve quadratisch</source>
        <translation>S-Kurve quadratisch</translation>
    </message>
    <message>
        <source>Interpolation S-Kurve kubisch</source>
        <translation>S-Kurve kubisch</translation>
    </message>
    <message>
        <source>Landschaft/Himmel</source>
        <translation>Landschaft/Himmel</translation>
    </message>
    <message>
        <source>Straßen/Gebäude</source>
        <translation>Straßen/Gebäude</translation>
    </message>
    <message>
        <source>Menschen/Tiere</source>
        <translation>Menschen/Tiere</translation>
    </message>
    <message>
        <source>Sportwagen/Feuer</source>
        <translation>Sportwagen/Feuer</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatisch</translation>
    </message>
    <message>
        <source>Kerzenschein</source>
        <translation>Kerzenschein</translation>
    </message>
    <message>
        <source>Glühbirne 60 Watt</source>
        <translation>Glühbirne 60 Watt</translation>
    </message>
    <message>
        <source>Glühbirne 100 Watt</source>
        <translation>Glühbirne 100 Watt</translation>
    </message>
    <message>
        <source>Glühbirne 200 Watt</source>
        <translation>Glühbirne 200 Watt</translation>
    </message>
    <message>
        <source>Halogenlampe</source>
        <translation>Halogenlampe</translation>
    </message>
    <message>
        <source>Leuchtstofflampe</source>
        <translation>Leuchtstofflampe</translation>
    </message>
    <message>
        <source>Morgen-/Abendsonne</source>
        <translation>Morgen-/Abendsonne</translation>
    </message>
    <message>
        <source>Vor-/Nachmittagssonne</source>
        <translation>Vor-/Nachmittagssonne</translation>
    </message>
    <message>
        <source>Mittagssonne</source>
        <translation>Mittagssonne</translation>
    </message>
    <message>
        <source>bedeckter Himmel</source>
        <translation>bedeckter Himmel</translation>
    </message>
    <message>
        <source>Nebel</source>
        <translation>Nebel</translation>
    </message>
    <message>
        <source>Blauer Himmel (Schatten)</source>
        <translation>Blauer Himmel (Schatten)</translation>
    </message>
    <message>
        <source>nördliches Himmelslicht</source>
        <translation>nördliches Himmelslicht</translation>
    </message>
    <message>
        <source>Tooltip ImageType Landschaft</source>
        <translation>Landschaft</translation>
    </message>
    <message>
        <source>Tooltip ImageType Architektur</source>
        <translation>Architektur</translation>
    </message>
    <message>
        <source>Tooltip ImageType Nachtaufnahme</source>
        <translation>Nachtaufnahme</translation>
    </message>
    <message>
        <source>Tooltip ImageType Portrait</source>
        <translation>Porträt</translation>
    </message>
    <message>
        <source>Tooltip ImageType alteGewölbe</source>
        <translation>Alte Gewölbe</translation>
    </message>
    <message>
        <source>Tooltip ImageType Innenaufnahmen</source>
        <translation>Innenaufnahmen</translation>
    </message>
    <message>
        <source>Tooltip ImageType Botanik</source>
        <translation>Botanik</translation>
    </message>
    <message>
        <source>Tooltip ImageType Gewaesser</source>
        <translation>Gewässer</translation>
    </message>
    <message>
        <source>Tooltip ImageType Makroaufnahme</source>
        <translation>Makroaufnahme</translation>
    </message>
    <message>
        <source>RAW-Entwicklung acutix</source>
        <translation>RAW-Entwicklung</translation>
    </message>
    <message>
        <source>ImageType</source>
        <translation>Bildtyp</translation>
    </message>
    <message>
        <source>Tooltip Groupbox ImageType</source>
        <translation>Die Art des Motivs.</translation>
    </message>
    <message>
        <source>Skalierung</source>
        <translation>Skalierung</translation>
    </message>
    <message>
        <source>RAW Skalierung Groupbox</source>
        <translation>Größe, in der Bilder geladen werden.</translation>
    </message>
    <message>
        <source>RAW Skalierung Spinbox</source>
        <translation>Größe in Prozent der Originalgröße.</translation>
    </message>
    <message>
        <source>RAW Skalierung Methode</source>
        <translation>Verfahren der Größenänderung.</translation>
    </message>
    <message>
        <source>Farbraum</source>
        <translation>Farbraum</translation>
    </message>
    <message>
        <source>RAW Farbraum Groupbox</source>
        <translation>Wandelt RAW-Dateien beim Laden in den gewählten Farbraum.</translation>
    </message>
    <message>
        <source>RAW Farbraum</source>
        <translation>Der Farbraum der geladenen Bilder.</translation>
    </message>
    <message>
        <source>Weißabgleich</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>RAW WhiteBalance Groupbox</source>
        <translation>Gleicht die Farbe des Lichts beim Laden aus; "automatisch" behält den Weißabgleich der Kamera.</translation>
    </message>
    <message>
        <source>RAW WhiteBalance Listbox</source>
        <translation>Die Lichtquelle der Aufnahme.</translation>
    </message>
    <message>
        <source>Farbtemperatur</source>
        <translation>Farbtemperatur</translation>
    </message>
    <message>
        <source>RAW WhiteBalance Temperatur Slider</source>
        <translation>Farbtemperatur in Kelvin; Eingabe oder Klick auf die Farbskala.</translation>
    </message>
    <message>
        <source>RAW-Optionen</source>
        <translation>RAW-Optionen</translation>
    </message>
    <message>
        <source>RAW Optionen Groupbox</source>
        <translation>Weitere Optionen für RAW-Dateien.</translation>
    </message>
    <message>
        <source>automatische Optimieren</source>
        <translation>automatisch optimieren</translation>
    </message>
    <message>
        <source>tooltip RAW auto-Optimize </source>
        <translation>Optimiert RAW-Bilder beim Laden automatisch.</translation>
    </message>
    <message>
        <source>automatische Drehung</source>
        <translation>automatische Drehung</translation>
    </message>
    <message>
        <source>RAW Exif Orientation Automatic Rotate</source>
        <translation>Dreht Bilder nach ihrer EXIF-Ausrichtung.</translation>
    </message>
    <message>
        <source>Entrauschen</source>
        <translation>Entrauschen</translation>
    </message>
    <message>
        <source>RAW DeNoise Groupbox</source>
        <translation>Entrauscht Bilder beim Laden.</translation>
    </message>
    <message>
        <source>Qualität normal</source>
        <translation>Qualität normal</translation>
    </message>
    <message>
        <source>Tooltip DeNoise Quality normal</source>
        <translation>Schnelles Entrauschen.</translation>
    </message>
    <message>
        <source>Qualität hoch</source>
        <translation>Qualität hoch</translation>
    </message>
    <message>
        <source>Tooltip DeNoise Quality hoch</source>
        <translation>Gründliches Entrauschen.</translation>
    </message>
    <message>
        <source>Qualität ultra</source>
        <translation>Qualität ultra</translation>
    </message>
    <message>
        <source>Tooltip DeNoise Quality ultra</source>
        <translation>Gründlichstes Entrauschen.</translation>
    </message>
    <message>
        <source>Schärfe</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>scharf</source>
        <translation>scharf</translation>
    </message>
    <message>
        <source>weich</source>
        <translation>weich</translation>
    </message>
    <message>
        <source>RAW DeNoise Slider Schärfe</source>
        <translation>Wie viel Schärfe das Entrauschen erhält.</translation>
    </message>
    <message>
        <source>dunkle Bilder stärker entrauschen</source>
        <translation>dunkle Bilder stärker entrauschen</translation>
    </message>
    <message>
        <source>RAW DeNoise dunklere Bilder</source>
        <translation>Dunkle Bilder werden stärker entrauscht.</translation>
    </message>
    <message>
        <source>Hotpixel korrigieren</source>
        <translation>Hotpixel korrigieren</translation>
    </message>
    <message>
        <source>RAW DeNoise HotPixel</source>
        <translation>Entfernt einzelne helle Pixel.</translation>
    </message>
    <message>
        <source>Optimierung der Belichtung</source>
        <translation>Optimierung der Belichtung</translation>
    </message>
    <message>
        <source>RAW Optimize Groupbox</source>
        <translation>Optimiert die Belichtung beim Laden.</translation>
    </message>
    <message>
        <source>Belichtung optimieren</source>
        <translation>Belichtung optimieren</translation>
    </message>
    <message>
        <source>RAW Optimize Belichtung optimieren</source>
        <translation>Gleicht die Belichtung der Bilder an.</translation>
    </message>
    <message>
        <source>dunkle Bereiche farblich optimieren</source>
        <translation>dunkle Bereiche farblich optimieren</translation>
    </message>
    <message>
        <source>RAW Optimize Darkgrey</source>
        <translation>Entfernt Farbstiche in dunklen Bereichen.</translation>
    </message>
    <message>
        <source>Details in Lichtern extrahieren</source>
        <translation>Details in Lichtern extrahieren</translation>
    </message>
    <message>
        <source>RAW Optimize Lights</source>
        <translation>Holt Details aus hellen Bereichen.</translation>
    </message>
    <message>
        <source>original Sensordaten verwenden (RAW)</source>
        <translation>original Sensordaten verwenden (RAW)</translation>
    </message>
    <message>
        <source>RAW Optimize SensorData</source>
        <translation>Verwendet die Sensordaten der RAW-Datei.</translation>
    </message>
    <message>
        <source>Ausrichtung</source>
        <translation>Ausrichtung</translation>
    </message>
    <message>
        <source>RAW Alignment Groupbox</source>
        <translation>Richtet die Bilder einer Serie aneinander aus.</translation>
    </message>
    <message>
        <source>Qualität schnell</source>
        <translation>Qualität schnell</translation>
    </message>
    <message>
        <source>Tooltip Align Quality low</source>
        <translation>Schnelle Ausrichtung.</translation>
    </message>
    <message>
        <source>Tooltip Align Quality normal</source>
        <translation>Normale Ausrichtung.</translation>
    </message>
    <message>
        <source>Tooltip Align Quality high</source>
        <translation>Genaue Ausrichtung.</translation>
    </message>
    <message>
        <source>Tooltip Align Quality Ultra</source>
        <translation>Genaueste Ausrichtung.</translation>
    </message>
    <message>
        <source>automatischer Beschnitt ausgerichteter Bilder</source>
        <translation>automatischer Beschnitt ausgerichteter Bilder</translation>
    </message>
    <message>
        <source>RAW automatischer Beschnitt</source>
        <translation>Schneidet leere Ränder nach dem Ausrichten ab.</translation>
    </message>
    <message>
        <source>RAW tooltip Ausrichtungsartefakte reduzieren</source>
        <translation>Interpolation gegen Ausrichtungsartefakte.</translation>
    </message>
    <message>
        <source>Verschiebung korrigieren</source>
        <translation>Verschiebung korrigieren</translation>
    </message>
    <message>
        <source>RAW Align Verschiebung</source>
        <translation>Gleicht Verschiebungen aus.</translation>
    </message>
    <message>
        <source>Kamerarotation korrigieren</source>
        <translation>Kamerarotation korrigieren</translation>
    </message>
    <message>
        <source>RAW Align Rotate</source>
        <translation>Gleicht Drehungen der Kamera aus.</translation>
    </message>
    <message>
        <source>Kamerazoom korrigieren</source>
        <translation>Kamerazoom korrigieren</translation>
    </message>
    <message>
        <source>RAW Align Zoom</source>
        <translation>Gleicht Zoomänderungen aus.</translation>
    </message>
    <message>
        <source>Bewegung/ Scherung/ Drehung korrigieren</source>
        <translation>Bewegung/ Scherung/ Drehung korrigieren</translation>
    </message>
    <message>
        <source>RAW Align Ghosting/Details</source>
        <translation>Gleicht Bewegungen im Bild aus.</translation>
    </message>
    <message>
        <source>Mikrodetails korrigieren</source>
        <translation>Mikrodetails korrigieren</translation>
    </message>
    <message>
        <source>RAW Align Mikrodetails</source>
        <translation>Richtet feine Details aus.</translation>
    </message>
    <message>
        <source>Genauigkeit</source>
        <translation>Genauigkeit</translation>
    </message>
    <message>
        <source>gering</source>
        <translation>gering</translation>
    </message>
    <message>
        <source>hoch</source>
        <translation>hoch</translation>
    </message>
    <message>
        <source>RAW Align Genauigkeit Slider</source>
        <translation>Genauigkeit der Ausrichtung.</translation>
    </message>
    <message>
        <source>Suchradius</source>
        <translation>Suchradius</translation>
    </message>
    <message>
        <source>RAW Align Suchradius Slider</source>
        <translation>Wie weit die Ausrichtung sucht.</translation>
    </message>
    <message>
        <source>genetischen Algorithmus verwenden</source>
        <translation>genetischen Algorithmus verwenden</translation>
    </message>
    <message>
        <source>RAW genetischer Algorithmus</source>
        <translation>Sucht die Ausrichtung mit einem genetischen Algorithmus.</translation>
    </message>
    <message>
        <source>Geisterbildkorrektur</source>
        <translation>Geisterbildkorrektur</translation>
    </message>
    <message>
        <source>RAW DeGhost Groupbox</source>
        <translation>Entfernt Geisterbilder bewegter Motive.</translation>
    </message>
    <message>
        <source>use local MTB</source>
        <translation>lokale Erkennung</translation>
    </message>
    <message>
        <source>tooltip use local MTB</source>
        <translation>Erkennt Bewegungen örtlich.</translation>
    </message>
    <message>
        <source>LocalMTB Method</source>
        <translation>Die Art des bewegten Motivs.</translation>
    </message>
    <message>
        <source>Intensität</source>
        <translation>Intensität</translation>
    </message>
    <message>
        <source>schwach</source>
        <translation>schwach</translation>
    </message>
    <message>
        <source>stark</source>
        <translation>stark</translation>
    </message>
    <message>
        <source>RAW DeGhost Slider Intensität</source>
        <translation>Stärke der Geisterbildkorrektur.</translation>
    </message>
    <message>
        <source>RAW DeGhost Slider Schärfe</source>
        <translation>Schärfe der Geisterbildkorrektur.</translation>
    </message>
    <message>
        <source>panorama checkbox</source>
        <translation>360-Grad-Panorama</translation>
    </message>
    <message>
        <source>tooltip panorama checkbox</source>
        <translation>Das Bild ist ein 360-Grad-Panorama.</translation>
    </message>
    <message>
        <source>RAW auf Standardwerte zurücksetzen</source>
        <translation>Alle Optionen auf ihre Standardwerte zurücksetzen.</translation>
    </message>
    <message>
        <source>Fenster immer anzeigen</source>
        <translation>Fenster immer anzeigen</translation>
    </message>
    <message>
        <source>Tooltip Fenster immer anzeigen</source>
        <translation>Zeigt dieses Fenster vor jedem neuen Bild.</translation>
    </message>
    <message>
        <source>RAW Bestätigen</source>
        <translation>Übernehmen und weiter.</translation>
    </message>
    <message>
        <source>Die RAW-Einstellungen konnten nicht gespeichert werden. Sie gelten bis zum Programmende.</source>
        <translation>Die RAW-Einstellungen konnten nicht gespeichert werden. Sie gelten bis zum Programmende.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>OrvRAWDevelopmentWindow acutix Topic</source>
        <translation>&lt;h3&gt;RAW-Entwicklung&lt;/h3&gt;</translation>
    </message>
    <message>
        <source>OrvRAWDevelopmentWindow acutix</source>
        <translation>&lt;p&gt;Mit diesen Optionen werden RAW-Dateien und Bildserien geladen.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Farbraum&lt;/b&gt;: wandelt die Bilder beim Laden in den gewählten Farbraum.&lt;/p&gt;&lt;p&gt;&lt;b&gt;Weißabgleich&lt;/b&gt;: gleicht die Farbe des Lichts aus. Wählen Sie die Lichtquelle der Aufnahme, klicken Sie auf die Farbskala oder geben Sie die Farbtemperatur ein; "automatisch" behält den Weißabgleich der Kamera.&lt;/p&gt;&lt;p&gt;Mit "Fenster immer anzeigen" erscheint dieses Fenster vor jedem neuen Bild.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>CSelectivePainter</name>
    <message>
        <source>Selective Painter Window</source>
        <translation>Selektiver Pinsel</translation>
    </message>
</context>
<context>
    <name>CSePa_MaskControls</name>
    <message>
        <source>mask_standard_originalblend</source>
        <translation>Original einblenden</translation>
    </message>
    <message>
        <source>mask_standard_expose_pos</source>
        <translation>Dunkler</translation>
    </message>
    <message>
        <source>mask_standard_expose_neg</source>
        <translation>Heller</translation>
    </message>
    <message>
        <source>mask_standard_colorize_pos</source>
        <translation>Mehr Farbe</translation>
    </message>
    <message>
        <source>mask_standard_colorize_neg</source>
        <translation>Weniger Farbe</translation>
    </message>
    <message>
        <source>mask_standard_hueshift</source>
        <translation>Farbton verschieben</translation>
    </message>
    <message>
        <source>mask_standard_sharpen</source>
        <translation>Schärfen</translation>
    </message>
    <message>
        <source>mask_standard_blur</source>
        <translation>Weichzeichnen</translation>
    </message>
    <message>
        <source>mask_standard_details_pos</source>
        <translation>Mehr Details</translation>
    </message>
    <message>
        <source>mask_standard_details_neg</source>
        <translation>Weniger Details</translation>
    </message>
    <message>
        <source>mask_standard_contrast_pos</source>
        <translation>Mehr Kontrast</translation>
    </message>
    <message>
        <source>mask_standard_contrast_neg</source>
        <translation>Weniger Kontrast</translation>
    </message>
    <message>
        <source>mask_composite_%1</source>
        <translation>Montage %1</translation>
    </message>
    <message>
        <source>mask_texture_%1</source>
        <translation>Textur %1</translation>
    </message>
    <message>
        <source>Intensity</source>
        <translation>Intensität</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>Maske Löschen</source>
        <translation>Maske Löschen</translation>
    </message>
    <message>
        <source>Soll die Maske inklusive aller Einstellungen gelöscht werden?</source>
        <translation>Soll die Maske inklusive aller Einstellungen gelöscht werden?</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Subtype Selector</source>
        <translation>Der lokale Effekt, den die Maske anwendet</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Activate Mask</source>
        <translation>Maske ein- oder ausschalten</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Mask Intensity</source>
        <translation>Stärke des Masken-Effekts</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Remove Mask</source>
        <translation>Maske mit ihren Einstellungen löschen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Undo</source>
        <translation>Letzte Änderung der Maske rückgängig machen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Invert Mask</source>
        <translation>Maske umkehren</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Clear Mask</source>
        <translation>Maske leeren</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Erode Mask Light</source>
        <translation>Maske leicht verkleinern</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Erode Mask Strong</source>
        <translation>Maske stark verkleinern</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Dilate Mask Light</source>
        <translation>Maske leicht vergrößern</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Dilate Mask Strong</source>
        <translation>Maske stark vergrößern</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Smooth Mask Light</source>
        <translation>Maske leicht glätten</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Smooth Mask Strong</source>
        <translation>Maske stark glätten</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Copy Mask</source>
        <translation>Maske kopieren</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paste Mask</source>
        <translation>Kopierte Maske einfügen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Save Mask</source>
        <translation>Maske als Bild speichern</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Load Mask</source>
        <translation>Bild als Maske laden</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Aspect</source>
        <translation>Seitenverhältnis des eingeblendeten Bildes</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Auto Aspect</source>
        <translation>Eigenes Seitenverhältnis des eingeblendeten Bildes beibehalten</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Luminance</source>
        <translation>Helligkeit des eingeblendeten Bildes</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Scroll Horizontal</source>
        <translation>Eingeblendetes Bild waagerecht verschieben</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Scroll Vertical</source>
        <translation>Eingeblendetes Bild senkrecht verschieben</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Selector</source>
        <translation>Einzublendendes Bild wählen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Tiling</source>
        <translation>Eingeblendetes Bild kacheln</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Composite Image Zoom</source>
        <translation>Größe des eingeblendeten Bildes</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Defaults</source>
        <translation>Diese Einstellungen zurücksetzen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Color source</source>
        <translation>Farbe aus der Textur oder aus dem Foto</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Distortion Horizontal</source>
        <translation>Waagerechte Verzerrung der Textur durch die Bildhelligkeit</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Distortion Vertical</source>
        <translation>Senkrechte Verzerrung der Textur durch die Bildhelligkeit</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Image Structure</source>
        <translation>Wie stark die Struktur des Bildes durchscheint</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Luminance</source>
        <translation>Helligkeit der Textur</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Scale</source>
        <translation>Größe der Textur</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Selector</source>
        <translation>Textur wählen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Texture Specularity</source>
        <translation>Glanz des Texturreliefs</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Type Select Composite</source>
        <translation>Masken, die ein anderes Bild einblenden</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Type Select Standard</source>
        <translation>Masken mit den Standardeffekten</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Type Select Texture</source>
        <translation>Masken, die eine Textur über das Bild legen</translation>
    </message>
    <message>
        <source>Aspect</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <source>Color source</source>
        <translation>Farbquelle</translation>
    </message>
    <message>
        <source>Distortion horizontal</source>
        <translation>Verzerrung waagerecht</translation>
    </message>
    <message>
        <source>Distortion vertical</source>
        <translation>Verzerrung senkrecht</translation>
    </message>
    <message>
        <source>Image structure</source>
        <translation>Bildstruktur</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>Mask control</source>
        <translation>Maskensteuerung</translation>
    </message>
    <message>
        <source>Scale</source>
        <translation>Skalierung</translation>
    </message>
    <message>
        <source>Scroll horizontal</source>
        <translation>Verschiebung waagerecht</translation>
    </message>
    <message>
        <source>Scroll vertical</source>
        <translation>Verschiebung senkrecht</translation>
    </message>
    <message>
        <source>Specularity</source>
        <translation>Glanz</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
</context>
<context>
    <name>CSePa_PaintControls</name>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Toleranz</source>
        <translation>Toleranz</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Edgedetect</source>
        <translation>Kantenerkennung</translation>
    </message>
    <message>
        <source>Softness</source>
        <translation>Weichheit</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paint Mode Add</source>
        <translation>Maske malen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paint Mode Add Clip</source>
        <translation>Maske bis zur Pinseldeckkraft malen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paint Mode Subtract</source>
        <translation>Maske radieren</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paint Mode Subtract Clip</source>
        <translation>Maske bis zur Pinseldeckkraft radieren</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paint Mode Smooth</source>
        <translation>Maske unter dem Pinsel glätten</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Paint Mode Fill</source>
        <translation>Maske vom angeklickten Punkt aus füllen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Brush Mode Fill</source>
        <translation>Pinsel breitet sich als Füllung aus</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Brush Mode Raycast</source>
        <translation>Pinsel breitet sich entlang von Strahlen aus</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Pick Mode Color</source>
        <translation>Nach Farbe auswählen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Pick Mode Luminanz</source>
        <translation>Nach Helligkeit auswählen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Brush Size</source>
        <translation>Pinselgröße</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Pick Tolerance</source>
        <translation>Auswahltoleranz</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Brush Opacity</source>
        <translation>Pinseldeckkraft</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Brush Edgedetect</source>
        <translation>Wie stark der Pinsel an Kanten anhält</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Brush Softness</source>
        <translation>Weichheit des Pinselrands</translation>
    </message>
</context>
<context>
    <name>CSePa_MaskDisplayControls</name>
    <message>
        <source>Mask opacity</source>
        <translation>Maskendeckkraft</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Mask Opacity</source>
        <translation>Wie deckend die Maske gezeigt wird</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Mask Color</source>
        <translation>Die Farbe, in der die Maske gezeigt wird</translation>
    </message>
</context>
<context>
    <name>CSePa_MainControls</name>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>-</source>
        <translation>-</translation>
    </message>
    <message>
        <source>+</source>
        <translation>+</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window 1-Zu-1 Zoom</source>
        <translation>Bild 1:1 zeigen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Zoom</source>
        <translation>Vergrößerung des Bildes</translation>
    </message>
</context>
<context>
    <name>CSePa_PageControls</name>
    <message>
        <source>Schließen</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>tooltip Selective Painter Window Close</source>
        <translation>Fenster schließen und Masken anwenden</translation>
    </message>
</context>
<context>
    <name>CRawModuleCheckBoxDescContainer</name>
    <message>
        <source>tooltip Raw Adjust Window DistortionAutofit</source>
        <translation>Skaliert das korrigierte Bild so, dass kein leerer Rand bleibt</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window PanoramaMode</source>
        <translation>Behandelt das Bild als 360-Grad-Panorama, dessen linker und rechter Rand sich treffen</translation>
    </message>
</context>
<context>
    <name>CRawModuleSpinBoxDescContainer</name>
    <message>
        <source>tooltip Raw Adjust Window Weißabgleich Farbe</source>
        <translation>Farbstich des Weißabgleichs zwischen Grün und Magenta</translation>
    </message>
</context>
<context>
    <name>OrvBatchWindow</name>
    <message>
        <source>Tooltip Quellpfad auswählen</source>
        <translation>Den Ordner mit den Bildern auswählen.</translation>
    </message>
    <message>
        <source>Checkbox rekursiv</source>
        <translation>Auch die Bilder der Unterordner laden.</translation>
    </message>
    <message>
        <source>Tooltip Ausgabepfad auswählen</source>
        <translation>Den Ordner der Ergebnisse auswählen.</translation>
    </message>
    <message>
        <source>tooltip Dateien auf Festplatte umsortieren</source>
        <translation>Die Dateien nur unter neuen Namen kopieren.</translation>
    </message>
    <message>
        <source>tooltip Namensmaske LineEdit</source>
        <translation>Die Maske der neuen Dateinamen; # steht für eine Ziffer.</translation>
    </message>
    <message>
        <source>Tooltip RenameMask Reset Button</source>
        <translation>Die Namensmaske leeren.</translation>
    </message>
    <message>
        <source>Tooltip RenameMask Default Button</source>
        <translation>Die übliche Namensmaske setzen.</translation>
    </message>
    <message>
        <source>tooltip Originaldateien löschen</source>
        <translation>Die Originale nach dem Kopieren löschen.</translation>
    </message>
    <message>
        <source>tooltip Unterverzeichnis anlegen</source>
        <translation>Für jede Reihe einen Unterordner anlegen.</translation>
    </message>
    <message>
        <source>tooltip Dateiextension Filter wählen</source>
        <translation>Nur Dateien dieses Typs laden.</translation>
    </message>
    <message>
        <source>tooltip Textfilter eingeben</source>
        <translation>Nur Dateien laden, deren Name diesen Text enthält.</translation>
    </message>
    <message>
        <source>Tooltip Textfilter zurücksetzen</source>
        <translation>Den Textfilter leeren.</translation>
    </message>
    <message>
        <source>Batch HDR Preset</source>
        <translation>Das Fusionsverfahren der Reihen.</translation>
    </message>
    <message>
        <source>360 Grad Panorama mode</source>
        <translation>360-Grad-Panorama</translation>
    </message>
    <message>
        <source>tooltip 360 Grad Panorama mode</source>
        <translation>Die Operatoren laufen über den linken und rechten Bildrand.</translation>
    </message>
    <message>
        <source>PP Voreinstellung Acutix:</source>
        <translation>Voreinstellung:</translation>
    </message>
    <message>
        <source>Batch PostProcessing Preset</source>
        <translation>Die Voreinstellung der Nachbearbeitung.</translation>
    </message>
    <message>
        <source>tooltip automatische Bildoptimierung</source>
        <translation>Jedes Bild automatisch optimieren.</translation>
    </message>
    <message>
        <source>Batch Einzelbildbereich</source>
        <translation>Die gefundenen Bilder, je Reihe eine Vorschau.</translation>
    </message>
    <message>
        <source>Stapelverarbeitung Abbrechen</source>
        <translation>Die Stapelverarbeitung schließen.</translation>
    </message>
    <message>
        <source>Batchbutton Beenden</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>OrvBatchWindow Infotext acutix</source>
        <translation>&lt;h3&gt;Stapelverarbeitung&lt;/h3&gt;&lt;p&gt;Wählen Sie einen Quellordner: jedes Bild darin wird als Reihe mit einer Vorschau gezeigt. Beschädigte Dateien werden in der Statuszeile genannt.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>OrvBatchWindowBrowser Infotext acutix</source>
        <translation>&lt;h3&gt;Bilddaten-Browser&lt;/h3&gt;&lt;p&gt;Wählen Sie einen Ordner: jedes Bild darin wird mit einer Vorschau gezeigt. Ein Doppelklick auf eine Vorschau öffnet das Bild als Projekt.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>OrvBatchExposureWidget</name>
    <message>
        <source>Post Processing</source>
        <translation>Nachbearbeitung</translation>
    </message>
    <message>
        <source>gefundene Belichtungsreihe acutix</source>
        <translation>Ein gefundenes Bild: nur angehakte Reihen werden berechnet; ein Rechtsklick öffnet das Menü.</translation>
    </message>
    <message>
        <source>gefundene Belichtungsreihe acutix Browser</source>
        <translation>Ein gefundenes Bild: ein Doppelklick auf die Vorschau öffnet es als Projekt.</translation>
    </message>
</context>
<context>
    <name>CCropWindow</name>
    <message>
        <source>Crop Window Title</source>
        <translation>Zuschneiden und beschriften</translation>
    </message>
    <message>
        <source>Crop Window Exposure Series Title</source>
        <translation>Belichtungsreihe zuschneiden</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Übernehmen</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Texteingabe</source>
        <translation>Bildtext</translation>
    </message>
    <message>
        <source>(hoch)</source>
        <translation>(hoch)</translation>
    </message>
    <message>
        <source>tooltip Crop Window Reset Aspect Ratio</source>
        <translation>Zurück zum Standardrahmen des gewählten Seitenverhältnisses</translation>
    </message>
    <message>
        <source>tooltip Crop Window Aspect Ratio</source>
        <translation>Seitenverhältnis des Rahmens</translation>
    </message>
    <message>
        <source>tooltip Crop Window Aspect Ratio Value A</source>
        <translation>Breitenanteil des Seitenverhältnisses</translation>
    </message>
    <message>
        <source>tooltip Crop Window Aspect Ratio Value B</source>
        <translation>Höhenanteil des Seitenverhältnisses</translation>
    </message>
    <message>
        <source>tooltip Crop Window Helplines None</source>
        <translation>Keine Hilfslinien</translation>
    </message>
    <message>
        <source>tooltip Crop Window Helplines GoldenerSchnitt</source>
        <translation>Goldener Schnitt</translation>
    </message>
    <message>
        <source>tooltip Crop Window Helplines Drittel</source>
        <translation>Drittelregel</translation>
    </message>
    <message>
        <source>tooltip Crop Window Helplines GoldenSpiral</source>
        <translation>Goldene Spirale</translation>
    </message>
    <message>
        <source>tooltip Crop Window Center Marking</source>
        <translation>Mitte des Rahmens markieren</translation>
    </message>
    <message>
        <source>tooltip Crop Window Helplines GoldenSpiral FlipX</source>
        <translation>Spirale horizontal spiegeln</translation>
    </message>
    <message>
        <source>tooltip Crop Window Helplines GoldenSpiral FlipY</source>
        <translation>Spirale vertikal spiegeln</translation>
    </message>
    <message>
        <source>tooltip Crop Window SubTitle</source>
        <translation>Bildtext, der in das gespeicherte Bild geschrieben wird</translation>
    </message>
    <message>
        <source>tooltip Crop Window Background</source>
        <translation>Dunkler Kasten hinter dem Bildtext</translation>
    </message>
    <message>
        <source>tooltip Crop Window Font Small</source>
        <translation>Kleiner Bildtext</translation>
    </message>
    <message>
        <source>tooltip Crop Window Font Normal</source>
        <translation>Normaler Bildtext</translation>
    </message>
    <message>
        <source>tooltip Crop Window Font Large</source>
        <translation>Großer Bildtext</translation>
    </message>
    <message>
        <source>tooltip Crop Window Position Bottom</source>
        <translation>Bildtext unten</translation>
    </message>
    <message>
        <source>tooltip Crop Window Position Top</source>
        <translation>Bildtext oben</translation>
    </message>
    <message>
        <source>tooltip Crop Window Reset</source>
        <translation>Alle Einstellungen des Fensters zurücksetzen</translation>
    </message>
    <message>
        <source>tooltip Crop Window Speichern</source>
        <translation>Bild mit diesem Rahmen und Bildtext speichern</translation>
    </message>
    <message>
        <source>tooltip Crop Window Abbrechen</source>
        <translation>Nicht speichern</translation>
    </message>
    <message>
        <source>tooltip Crop Window Exposure Series Übernehmen</source>
        <translation>Alle Belichtungen auf diesen Rahmen zuschneiden</translation>
    </message>
    <message>
        <source>tooltip Crop Window Exposure Series Abbrechen</source>
        <translation>Belichtungsreihe unverändert lassen</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Free</source>
        <translation>Frei</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Free_AB_Fixed</source>
        <translation>Seitenverhältnis des Bildes</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Free_AB</source>
        <translation>Eigenes Verhältnis A : B</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Foto</source>
        <translation>Fotoabzug</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Mittelformat_Kleinst</source>
        <translation>Mittelformat 4,5 x 6</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Mittelformat_Klassisch</source>
        <translation>Mittelformat 6 x 6</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Mittelformat_Rechteckig</source>
        <translation>Mittelformat 6 x 7</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Mittelformat_Gross</source>
        <translation>Mittelformat 6 x 9</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Pocket_Film</source>
        <translation>Pocketfilm</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Instamatic_Filme</source>
        <translation>Instamatic-Film</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Kleinbild_Halbformate</source>
        <translation>Kleinbild-Halbformat</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Minox_Filme</source>
        <translation>Minox-Film</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Portraet</source>
        <translation>Porträt</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Din_A4</source>
        <translation>DIN A4</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Din_B4</source>
        <translation>DIN B4</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Din_C4</source>
        <translation>DIN C4</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Din_D4</source>
        <translation>DIN D4</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Goldener_Schnitt</source>
        <translation>Goldener Schnitt</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Postkarte</source>
        <translation>Postkarte</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Postkarte_Gross</source>
        <translation>Große Postkarte</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Postkarte_US</source>
        <translation>US-Postkarte</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Postkarte_US_Gross</source>
        <translation>Große US-Postkarte</translation>
    </message>
    <message>
        <source>ItemDesc_Aspect_Monitor</source>
        <translation>Bildschirm</translation>
    </message>
</context>
<context>
    <name>CGeometryPainter</name>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>Geometry Painter</source>
        <translation>Geometrien</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Exponent</source>
        <translation>Form der gewählten Geometrie: von der Raute über die Ellipse zum Rechteck</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Sharpness</source>
        <translation>Rand der gewählten Geometrie: von weich auslaufend bis scharf begrenzt</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Intensity</source>
        <translation>Wie stark der Effekt innerhalb der gewählten Geometrie wirkt</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Reset</source>
        <translation>Alle Geometrien dieses Effekts entfernen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Beenden</source>
        <translation>Fenster schließen; die Geometrien bleiben erhalten</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Add Positive</source>
        <translation>Geometrie hinzufügen, in der der Effekt wirkt</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Add Negative</source>
        <translation>Geometrie hinzufügen, in der der Effekt zurückgenommen wird</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Invert Selected</source>
        <translation>Gewählte Geometrie zwischen hinzufügend und entfernend umschalten</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Duplicate Selected</source>
        <translation>Kopie der gewählten Geometrie in der Bildmitte hinzufügen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Delete Selected</source>
        <translation>Gewählte Geometrie entfernen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Invert All</source>
        <translation>Alle Geometrien zwischen hinzufügend und entfernend umschalten</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Display Geometries None</source>
        <translation>Bild ohne die Maske der Geometrien zeigen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Display Geometries Single</source>
        <translation>Maske der gewählten und der berührten Geometrie zeigen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Display Geometries All</source>
        <translation>Maske aller Geometrien zeigen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Select Next Geometry</source>
        <translation>Nächste Geometrie wählen</translation>
    </message>
    <message>
        <source>tooltip Geometry Window Select Previous Geometry</source>
        <translation>Vorige Geometrie wählen</translation>
    </message>
</context>
<context>
    <name>CSuRe_PageControls</name>
    <message>
        <source>tooltip Super Resolution Compare Window Discard</source>
        <translation>Gezoomtes Bild verwerfen</translation>
    </message>
    <message>
        <source>tooltip Super Resolution Compare Window Save</source>
        <translation>Gezoomtes Bild übernehmen</translation>
    </message>
</context>
<context>
    <name>CSuRe_TopControls</name>
    <message>
        <source>tooltip Super Resolution Compare Window Display Mode0</source>
        <translation>Geteilte Ansicht, gezoomtes Bild links</translation>
    </message>
    <message>
        <source>tooltip Super Resolution Compare Window Display Mode1</source>
        <translation>Geteilte Ansicht, originales Bild links</translation>
    </message>
    <message>
        <source>tooltip Super Resolution Compare Window Display Mode2</source>
        <translation>Nebeneinander, gezoomtes Bild links</translation>
    </message>
    <message>
        <source>tooltip Super Resolution Compare Window Display Mode3</source>
        <translation>Nebeneinander, originales Bild links</translation>
    </message>
    <message>
        <source>tooltip Super Resolution Compare Window Quality Mode</source>
        <translation>Originales Bild beim Vergrößern interpolieren</translation>
    </message>
    <message>
        <source>tooltip Super Resolution Compare Window Radar</source>
        <translation>Übersicht des sichtbaren Ausschnitts zeigen</translation>
    </message>
</context>
<context>
    <name>CStencilPainter</name>
    <message>
        <source>Stencil Painter</source>
        <translation>Kratzer &amp; Sensorfehler</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Zoom</source>
        <translation>Zoom der Ansicht; die Übersicht zeigt den sichtbaren Ausschnitt.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Show Variation</source>
        <translation>Zeigt die lokale Variation des Bildes, in der verbliebene Flecken hervortreten.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Variation Intensity</source>
        <translation>Hebt schwache Variationen in der Variationsansicht an.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Stencil Active</source>
        <translation>Zeigt das Bild mit oder ohne die Korrekturen.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Show Sources</source>
        <translation>Zeigt für jede Korrektur den Quellkreis und seine Linie.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Recalc All</source>
        <translation>Sucht die Quelle jeder Korrektur neu.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Delete All</source>
        <translation>Löscht alle Korrekturen.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window New Stencil</source>
        <translation>Der nächste Klick setzt eine Korrektur über einen Fleck.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window New Stencil Size</source>
        <translation>Größe neuer Korrekturen.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Stencil Size</source>
        <translation>Größe der ausgewählten Korrektur; ihre Quelle wird neu gesucht.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Best Match</source>
        <translation>Sucht die beste Quelle für die ausgewählte Korrektur erneut.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Delete</source>
        <translation>Löscht die ausgewählte Korrektur.</translation>
    </message>
    <message>
        <source>tooltip Stencil Window Finish</source>
        <translation>Schließt das Fenster; die Korrekturen werden auf das Ergebnis angewendet.</translation>
    </message>
</context>
<context>
    <name>CRawModule</name>
    <message>
        <source>Raw Adjust Window</source>
        <translation>RAW-Anpassung</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Anwenden</source>
        <translation>Wendet die Einstellungen auf die geöffnete Belichtungsreihe an und schließt das Fenster</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Reset To Defaults</source>
        <translation>Setzt alle Werte auf ihre Standardwerte zurück</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Schließen</source>
        <translation>Schließt das Fenster, ohne die Einstellungen anzuwenden</translation>
    </message>
</context>
<context>
    <name>CRawModuleControls</name>
    <message>
        <source>tooltip Raw Adjust Window Grid</source>
        <translation>Zeigt ein Hilfsgitter über der Vorschau zum Ausrichten von Linien</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Grid Size</source>
        <translation>Abstand der Linien des Hilfsgitters</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Grid Visibility</source>
        <translation>Sichtbarkeit des Hilfsgitters</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Group Defaults</source>
        <translation>Setzt die Werte dieses Bereichs auf ihre Standardwerte zurück</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Weißabgleich Farbe Pipette</source>
        <translation>Nimmt eine neutrale Farbe aus der Vorschau für den Weißabgleich auf</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Weißabgleich Farbe Zurücksetzen</source>
        <translation>Setzt die Farbe des Weißabgleichs zurück</translation>
    </message>
</context>
<context>
    <name>CRawModuleOptions</name>
    <message>
        <source>tooltip Raw Adjust Window Preview Mode</source>
        <translation>Berechnet die Vorschau aus dem Vorschaubild (an) oder aus dem Bild in voller Größe (aus)</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Smooth Transform</source>
        <translation>Zeichnet die vergrößerte Vorschau geglättet</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Zoom</source>
        <translation>Vergrößerung der Vorschau</translation>
    </message>
</context>
<context>
    <name>CRawModuleProfileControls</name>
    <message>
        <source>tooltip Raw Adjust Window List Of Profiles</source>
        <translation>Die Kameraprofile: gespeicherte Einstellungen je Kamera und ISO-Wert</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Reset To Profile</source>
        <translation>Setzt die Werte auf die im Profil gespeicherten zurück</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Save Profile</source>
        <translation>Speichert die aktuellen Werte im gewählten Profil</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Set Auto Profile</source>
        <translation>Wählt das Profil der Kamera des geöffneten Bildes</translation>
    </message>
</context>
<context>
    <name>CRawModuleSelector</name>
    <message>
        <source>tooltip Raw Adjust Window Category Selector %1</source>
        <translation>Zeigt nur den Bereich %1</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Category Selector All</source>
        <translation>Zeigt alle Bereiche</translation>
    </message>
</context>
<context>
    <name>CRawModuleSliderDescContainer</name>
    <message>
        <source>tooltip Raw Adjust Window Weißabgleich Temperatur</source>
        <translation>Farbtemperatur des Weißabgleichs</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Qualität</source>
        <translation>Qualität des Entrauschens: höher ist feiner und langsamer</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Entrauschen</source>
        <translation>Stärke des Entrauschens</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Farbwolken</source>
        <translation>Entfernt farbige Rauschflecken</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Banding</source>
        <translation>Entfernt die Streifen des Sensor-Bandings</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Glätten</source>
        <translation>Glättet flache Bereiche</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Hotpixel</source>
        <translation>Entfernt einzelne helle Sensorpixel</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window EntrauschenSchärfen Schärfen</source>
        <translation>Schärft das entwickelte Bild</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance CyanRot</source>
        <translation>Verschiebt die Farben zwischen Cyan und Rot</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance MagentaGrün</source>
        <translation>Verschiebt die Farben zwischen Magenta und Grün</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance GelbBlau</source>
        <translation>Verschiebt die Farben zwischen Gelb und Blau</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Weiß</source>
        <translation>Helligkeit der Weißtöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Weiß CyanRot</source>
        <translation>Verschiebt die Weißtöne zwischen Cyan und Rot</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Weiß MagentaGrün</source>
        <translation>Verschiebt die Weißtöne zwischen Magenta und Grün</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Weiß GelbBlau</source>
        <translation>Verschiebt die Weißtöne zwischen Gelb und Blau</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Schwarz</source>
        <translation>Helligkeit der Schwarztöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Schwarz CyanRot</source>
        <translation>Verschiebt die Schwarztöne zwischen Cyan und Rot</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Schwarz MagentaGrün</source>
        <translation>Verschiebt die Schwarztöne zwischen Magenta und Grün</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbbalance Schwarz GelbBlau</source>
        <translation>Verschiebt die Schwarztöne zwischen Gelb und Blau</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Brillianz</source>
        <translation>Gibt den Tönen mehr Brillanz</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Helligkeit</source>
        <translation>Helligkeit des Bildes</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Dynamische Helligkeit</source>
        <translation>Hellt dunkle Bereiche stärker auf als helle</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Kontrast</source>
        <translation>Kontrast des Bildes</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Schatten</source>
        <translation>Helligkeit der Schatten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Lichter</source>
        <translation>Helligkeit der Lichter</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Schwarzpunkt</source>
        <translation>Der Ton, der schwarz wird</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Belichtung Weißpunkt</source>
        <translation>Der Ton, der weiß wird</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Klarheit</source>
        <translation>Lokaler Kontrast größerer Strukturen</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Klarheit Schatten</source>
        <translation>Klarheit in den Schatten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Klarheit Mitteltöne</source>
        <translation>Klarheit in den Mitteltönen</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Klarheit Lichter</source>
        <translation>Klarheit in den Lichtern</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Mikrodetails</source>
        <translation>Lokaler Kontrast der feinsten Strukturen</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Mikrodetails Schatten</source>
        <translation>Mikrodetails in den Schatten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Mikrodetails Mitteltöne</source>
        <translation>Mikrodetails in den Mitteltönen</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Detail Mikrodetails Lichter</source>
        <translation>Mikrodetails in den Lichtern</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Beugung Grün</source>
        <translation>Korrigiert die grünen Farbsäume des Objektivs</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Beugung Blau</source>
        <translation>Korrigiert die blauen Farbsäume des Objektivs</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Beugung Rot</source>
        <translation>Korrigiert die roten Farbsäume des Objektivs</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Aberrationskorrektur</source>
        <translation>Entfernt farbige Ränder an kontrastreichen Kanten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Farbdynamik</source>
        <translation>Verstärkt blasse Farben mehr als kräftige</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Leuchtkraft</source>
        <translation>Stärke aller Farben</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Schatten</source>
        <translation>Farbstärke in den Schatten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Farbe Lichter</source>
        <translation>Farbstärke in den Lichtern</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Rot</source>
        <translation>Stärke der Rottöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Orange</source>
        <translation>Stärke der Orangetöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Gelb</source>
        <translation>Stärke der Gelbtöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Grün</source>
        <translation>Stärke der Grüntöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Himmelblau</source>
        <translation>Stärke der himmelblauen Töne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Königsblau</source>
        <translation>Stärke der königsblauen Töne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Violett</source>
        <translation>Stärke der violetten Töne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Palette Magenta</source>
        <translation>Stärke der Magentatöne</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Randlicht</source>
        <translation>Hellt die Bildecken auf oder dunkelt sie ab</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Linsenkorrektur</source>
        <translation>Korrigiert tonnen- oder kissenförmige Verzeichnung des Objektivs</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Drehung</source>
        <translation>Dreht das Bild</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Vertikal</source>
        <translation>Kippt das Bild nach vorn oder hinten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Horizontal</source>
        <translation>Kippt das Bild nach links oder rechts</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Zoom</source>
        <translation>Vergrößert oder verkleinert das korrigierte Bild</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Trapez Vertikal</source>
        <translation>Korrigiert stürzende Linien zwischen links und rechts</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Trapez Horizontal</source>
        <translation>Korrigiert stürzende Linien zwischen oben und unten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Strecken Horizontal</source>
        <translation>Streckt das Bild nach links oder rechts</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Strecken Vertikal</source>
        <translation>Streckt das Bild nach oben oder unten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Aspekt</source>
        <translation>Ändert das Seitenverhältnis des Bildes</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Verschiebung L-R</source>
        <translation>Verschiebt das Bild nach links oder rechts</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window Verzeichnung Verschiebung O-U</source>
        <translation>Verschiebt das Bild nach oben oder unten</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX DunstNebel</source>
        <translation>Fügt Dunst hinzu oder entfernt ihn</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Spitzlichter Retten</source>
        <translation>Holt Zeichnung in den hellsten Bereichen zurück</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Sepia</source>
        <translation>Tönt das Bild in Sepia</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Filmkorn</source>
        <translation>Fügt Filmkorn hinzu</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Verlauf Oben</source>
        <translation>Dunkelt das Bild von oben ab</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Verlauf Unten</source>
        <translation>Dunkelt das Bild von unten ab</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Verlauf Links</source>
        <translation>Dunkelt das Bild von links ab</translation>
    </message>
    <message>
        <source>tooltip Raw Adjust Window FX Verlauf Rechts</source>
        <translation>Dunkelt das Bild von rechts ab</translation>
    </message>
</context>
</TS>
