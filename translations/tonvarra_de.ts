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
        <source>UpdatePage URL</source>
        <translation>CODE_UPDATEPAGEURL</translation>
    </message>
</context>
<context>
    <name>OrvOptionsWindow</name>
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
</TS>
